#pragma once

#include <cstdint>
#include <vector>

#include "design/PatchSnapshot.h"
#include "library/MemoryChange.h"

namespace tambrel {

// One field of the patch that a step changed.
struct FieldChange {
    std::uint8_t word; // in the record
    std::int16_t before;
    std::int16_t after;
    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

// The fields one step changed, in record order: one to four for most steps (a control, and a
// "Global" control's copies in the oscillators), more for a Randomize or a Recall.
using FieldChanges = std::vector<FieldChange>;

// The fields in which two patches differ (the reserved words do not count).
FieldChanges ChangedFields(const PatchSnapshot& before, const PatchSnapshot& after);
// `patch` with the changed fields as they were at one end of the step.
PatchSnapshot WithFields(PatchSnapshot patch, const FieldChanges& fields, StepWay way);

} // namespace tambrel
