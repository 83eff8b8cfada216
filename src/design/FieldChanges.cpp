/*
 * Reduces two patches to their differing fields, and writes either side of those back over a
 * patch.
 */
#include "design/FieldChanges.h"

namespace tambrel {

FieldChanges ChangedFields(const PatchSnapshot& before, const PatchSnapshot& after) {
    FieldChanges fields;
    // Halving the byte offset gives the index into `words`: offset 6 becomes word 3.
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved && before[f] != after[f])
            fields.push_back({static_cast<std::uint8_t>(f.offset / 2), before[f], after[f]});
    return fields;
}

PatchSnapshot WithFields(PatchSnapshot patch, const FieldChanges& fields, StepWay way) {
    // Words not listed stay as passed in.
    for (const auto& f : fields)
        patch.words[f.word] = way == StepWay::Back ? f.before : f.after;
    return patch;
}

} // namespace tambrel
