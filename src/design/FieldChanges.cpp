#include "design/FieldChanges.h"

#include <algorithm>

namespace tambrel {

FieldChanges::FieldChanges(std::span<const FieldChange> fields) : size_(static_cast<std::uint8_t>(fields.size())) {
    FieldChange* into = inPlace_;
    if (!inPlace()) setElsewhere(into = new FieldChange[fields.size()]);
    std::ranges::copy(fields, into);
}

FieldChanges& FieldChanges::operator=(FieldChanges&& other) noexcept {
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

void FieldChanges::take(FieldChanges& other) noexcept {
    size_ = other.size_;
    if (inPlace())
        std::copy(other.inPlace_, other.inPlace_ + size_, inPlace_);
    else
        setElsewhere(other.elsewhere());
    other.size_ = 0;
}

void FieldChanges::release() noexcept {
    if (!inPlace()) delete[] elsewhere();
    size_ = 0;
}

} // namespace tambrel
