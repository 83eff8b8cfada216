#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tambrel {

// One field of the patch that a step changed.
struct FieldChange {
    std::uint8_t word; // in the record
    std::int16_t before;
    std::int16_t after;
};

// The fields one step changed. Most steps change one to four (a control, and a "Global" control's
// copies in the oscillators): those are kept in the step itself, more (a Randomize, a Recall) in
// memory of their own, so a long history costs little.
class FieldChanges {
public:
    FieldChanges() = default;
    explicit FieldChanges(std::span<const FieldChange> fields);
    FieldChanges(FieldChanges&& other) noexcept { take(other); }
    FieldChanges& operator=(FieldChanges&& other) noexcept;
    FieldChanges(const FieldChanges&) = delete;
    FieldChanges& operator=(const FieldChanges&) = delete;
    ~FieldChanges() { release(); }

    const FieldChange* begin() const { return data(); }
    const FieldChange* end() const { return data() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    static constexpr std::size_t kInPlace = 4;
    bool inPlace() const { return size_ <= kInPlace; }
    const FieldChange* data() const { return inPlace() ? inPlace_ : elsewhere(); }
    void take(FieldChanges& other) noexcept;
    void release() noexcept;
    // The address of the fields kept elsewhere is held as bytes, so that the changes align as
    // their numbers do and a step packs tight around them.
    FieldChange* elsewhere() const {
        FieldChange* fields;
        std::memcpy(&fields, elsewhere_, sizeof fields);
        return fields;
    }
    void setElsewhere(FieldChange* fields) { std::memcpy(elsewhere_, &fields, sizeof fields); }

    std::uint8_t size_ = 0;
    union {
        FieldChange inPlace_[kInPlace];
        unsigned char elsewhere_[sizeof(FieldChange*)];
    };
};

} // namespace tambrel
