#pragma once

#include <cstdint>

#include "memory/PatchRecord.h"

namespace tambrel {

// The numbers a field holds for its control within the control's range: a slider's range (turned
// over for the envelope sliders, which store 127 minus the value), 0 or 1 for a check box, any
// 16-bit number for the Note Offset. A patch file holds only these.
struct StoredRange {
    int min = 0;
    int max = 0;
};
StoredRange StoredRangeOf(const PatchField& f);

// The record as the panel shows it once set from it: a slider field beyond its control's range at
// the nearest end, a check box that is not ticked as 0. The reserved words stay as they are.
PatchRecord AsThePanelHoldsIt(PatchRecord record);

// The 48 panel fields of `patch` into `slot`, whose reserved words stay as they are, as a store does.
void TakePanelFields(PatchRecord& slot, const PatchRecord& patch);

} // namespace tambrel
