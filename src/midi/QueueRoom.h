#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace tambrel {

// The fixed room of a queue between threads: `capacity` slots taken up front, so that the thread
// that runs in every cycle never allocates, but left unwritten until a message goes into them. The
// system gives memory that nothing wrote to without backing it, so a queue sized for the worst
// burst costs the panel only the slots its traffic has reached. A slot is read only after it was
// written.
template <typename T> class QueueRoom {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit QueueRoom(std::size_t capacity)
        : slots_(std::make_unique_for_overwrite<Slot[]>(capacity)), capacity_(capacity) {}

    T& operator[](std::size_t i) noexcept { return slots_[i].value; }
    const T& operator[](std::size_t i) const noexcept { return slots_[i].value; }
    std::size_t size() const noexcept { return capacity_; }

private:
    // A slot whose construction writes nothing.
    union Slot {
        Slot() {}
        T value;
    };
    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_;
};

} // namespace tambrel
