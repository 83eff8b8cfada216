/*
 * Finds a control's row by linear search; reserved words are skipped, so an empty name throws
 * instead of matching one.
 */
#include "memory/PatchRecord.h"

#include <stdexcept>
#include <string>

namespace tambrel {

const PatchField& PatchFieldOf(std::string_view control) {
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved && f.control == control) return f;
    throw std::out_of_range("no record field for control " + std::string(control));
}

} // namespace tambrel
