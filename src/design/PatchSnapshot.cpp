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

void SetPanelAsRecallDoes(Panel& panel, Midi& midi, const PatchRecord& patch) {
    SetPanelFrom(panel, patch);
    SendAllParameters(panel, midi);
}

} // namespace tambrel
