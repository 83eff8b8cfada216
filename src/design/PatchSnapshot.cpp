/*
 * Reads a panel into a patch record, compares records without their reserved words, and sets a
 * panel from a record while sending it to the synthesizer.
 */
#include "design/PatchSnapshot.h"

#include "memory/StoreRecall.h"
#include "sound/WholePatch.h"

namespace tambrel {

PatchSnapshot SnapshotOf(const Panel& panel) {
    PatchSnapshot snapshot;
    CapturePanel(panel, snapshot);
    return snapshot;
}

bool SamePatch(const PatchRecord& a, const PatchRecord& b) {
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved && a[f] != b[f]) return false;
    return true;
}

bool Differs(const PatchRecord& a, const PatchRecord& b, std::string_view control) {
    const PatchField& f = PatchFieldOf(control);
    return a[f] != b[f];
}

std::optional<std::string_view> FirstDifference(const PatchRecord& a, const PatchRecord& b) {
    for (const std::string_view control : kRecallOrder)
        if (Differs(a, b, control)) return control;
    return std::nullopt;
}

void SetPanelAsRecallDoes(Panel& panel, Midi& midi, const PatchRecord& patch) {
    SetPanelFrom(panel, patch);
    // Setting the panel sends nothing for a control that already had its value; this pass sends
    // those too.
    SendAllParameters(panel, midi);
}

} // namespace tambrel
