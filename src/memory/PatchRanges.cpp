/*
 * Works out which stored numbers fit each control and fits whole records to them, taking slider
 * limits from the panel layout.
 */
#include "memory/PatchRanges.h"

#include <algorithm>
#include <limits>
#include <string>

#include "panel/Layout.h"

namespace tambrel {

namespace {

constexpr int kInvertFrom = 127;

} // namespace

StoredRange StoredRangeOf(const PatchField& f) {
    switch (f.rule) {
    case Stored::Inverted: {
        const auto& r = LayoutOf(std::string(f.control)).range;
        // Inverting swaps the ends: a slider running from 0 to 100 would be stored as 27 to 127.
        return {kInvertFrom - r.max, kInvertFrom - r.min};
    }
    case Stored::Direct: {
        const auto& r = LayoutOf(std::string(f.control)).range;
        return {r.min, r.max};
    }
    case Stored::CheckBox:
        return {0, 1};
    case Stored::NoteOffset:
    case Stored::Reserved:
        break;
    }
    // The full 16-bit range, so clamping a Note Offset changes nothing.
    return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
}

PatchRecord AsThePanelHoldsIt(PatchRecord record) {
    for (const auto& f : kPatchRecordLayout) {
        if (f.rule == Stored::Reserved) continue;
        // Only 1 ticks a check box; any other number shows it clear.
        if (f.rule == Stored::CheckBox && record[f] != 1) record[f] = 0;
        // Check boxes are settled before this clamp, which alone would turn a 5 into 1 and tick
        // the box.
        const auto range = StoredRangeOf(f);
        record[f] = static_cast<std::int16_t>(std::clamp<int>(record[f], range.min, range.max));
    }
    return record;
}

void TakePanelFields(PatchRecord& slot, const PatchRecord& patch) {
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved) slot[f] = patch[f];
}

} // namespace tambrel
