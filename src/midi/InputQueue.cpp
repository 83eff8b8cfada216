/*
 * Carries MIDI input from the receiving thread to the window's thread by two lock-free paths: a
 * ring that keeps every accepted message in order, and one slot per controller where a newer value
 * overwrites the older. Both paths publish their data first and then call wake, which signals the
 * handle once until acknowledgeWake. The window's thread must acknowledge before it takes, or
 * something arriving in between could lie unnoticed. The filter travels the other way, split over
 * several atomics.
 */
#include "midi/InputQueue.h"

#include <bit>

#include "midi/QueueRoom.h"

#ifdef __linux__
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace tambrel {

namespace {

// A slot holds a controller's value, whether it is a 14-bit one, and whether it is new.
constexpr std::uint32_t kValueMask = 0x3FFFu;
constexpr std::uint32_t kWide = 1u << 14;
constexpr std::uint32_t kCoarseOnly = 1u << 15;
// Tells a waiting value of 0 from an empty slot, which is 0 as a whole.
constexpr std::uint32_t kFresh = 1u << 31;

constexpr std::uint32_t kThruKindsMask = 0xFFu;
constexpr std::uint32_t kPitchBendHeldBack = 1u << 8;
constexpr std::uint32_t kLearning = 1u << 9;

// Control Changes use slots 0 to 127 and Pitch Bend uses 128; takeControllers turns the index back
// the same way.
std::size_t SlotOf(const MidiController& controller) {
    return controller.kind == MidiController::Kind::PitchBend ? InputQueue::kControllerSlots - 1
                                                              : static_cast<std::size_t>(controller.number & 0x7F);
}

} // namespace

// One thread pushes and one pops; each index is written by one side only.
struct InputQueue::Ring {
    // The indices only ever grow and are masked with kCapacity - 1 on access, so index 8192 falls
    // on item 0 again. That works only for a power of two.
    static_assert(std::has_single_bit(kCapacity));
    QueueRoom<InputMessage> items{kCapacity};
    // On separate cache lines, so the two threads don't slow each other down by writing their own
    // index.
    alignas(64) std::atomic<std::size_t> head{0}; // the next to push
    alignas(64) std::atomic<std::size_t> tail{0}; // the next to pop
};

InputQueue::InputQueue() : ring_(std::make_unique<Ring>()) {
#ifdef __linux__
    // Non-blocking, so that neither the write in wake nor the read in acknowledgeWake can stall
    // its thread.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
}

InputQueue::~InputQueue() {
#ifdef __linux__
    if (wakeFd_ >= 0) ::close(wakeFd_);
#endif
}

void InputQueue::setFilter(const ThruFilter& filter) {
    std::uint64_t low = 0, high = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        if (filter.heldBack.test(i)) low |= std::uint64_t{1} << i;
        // Controller 74, for example, is bit 10 of the high word.
        if (filter.heldBack.test(i + 64)) high |= std::uint64_t{1} << i;
    }
    heldBackLow_.store(low, std::memory_order_relaxed);
    heldBackHigh_.store(high, std::memory_order_relaxed);
    pairs_.store(static_cast<std::uint32_t>(filter.pairs.to_ulong()), std::memory_order_relaxed);
    std::uint32_t flags = static_cast<std::uint32_t>(filter.thruKinds.to_ulong()) & kThruKindsMask;
    if (filter.pitchBendHeldBack) flags |= kPitchBendHeldBack;
    if (filter.learning) flags |= kLearning;
    // Released last: a reader that sees the new flags sees the sets that go with them.
    flags_.store(flags, std::memory_order_release);
}

ThruFilter InputQueue::filter() const noexcept {
    // Loaded before the sets, as the counterpart of setFilter storing it last.
    const std::uint32_t flags = flags_.load(std::memory_order_acquire);
    ThruFilter filter;
    filter.thruKinds = std::bitset<8>(flags & kThruKindsMask);
    filter.pitchBendHeldBack = (flags & kPitchBendHeldBack) != 0;
    filter.learning = (flags & kLearning) != 0;
    const std::uint64_t low = heldBackLow_.load(std::memory_order_relaxed);
    const std::uint64_t high = heldBackHigh_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < 64; ++i) {
        filter.heldBack.set(i, ((low >> i) & 1u) != 0);
        filter.heldBack.set(i + 64, ((high >> i) & 1u) != 0);
    }
    filter.pairs = std::bitset<kPairedControllers>(pairs_.load(std::memory_order_relaxed));
    return filter;
}

bool InputQueue::push(const InputMessage& message) noexcept {
    const std::size_t head = ring_->head.load(std::memory_order_relaxed);
    // Acquire pairs with the release in takeMessages: an item is reused only after it has been
    // copied out.
    if (head - ring_->tail.load(std::memory_order_acquire) == kCapacity) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ring_->items[head & (kCapacity - 1)] = message;
    // Sequentially consistent together with wakePending_: either the window's thread, having
    // cleared the flag, sees this head, or wake finds the flag cleared and signals again. A plain
    // release would allow both to miss.
    ring_->head.store(head + 1, std::memory_order_seq_cst);
    wake();
    return true;
}

void InputQueue::putController(const ControllerValue& value) noexcept {
    // A 7-bit value of 100 is stored as 0x80000064. Without kCoarseOnly the value is ready at
    // once, which is how a fine half ends the wait of its coarse half.
    std::uint32_t slot = static_cast<std::uint32_t>(value.value) & kValueMask;
    if (value.top == kTop14) slot |= kWide;
    slots_[SlotOf(value.controller)].store(slot | kFresh, std::memory_order_seq_cst);
    wake();
}

void InputQueue::putCoarseHalf(const ControllerValue& value, std::int64_t timeNs) noexcept {
    const std::size_t slot = SlotOf(value.controller);
    // Stored before the slot, so that whoever sees the coarse half there also finds its time. A
    // value of 8192 then gives the slot 0x8000E000.
    coarseSince_[slot].store(timeNs, std::memory_order_relaxed);
    const std::uint32_t bits = (static_cast<std::uint32_t>(value.value) & kValueMask) | kWide | kCoarseOnly | kFresh;
    slots_[slot].store(bits, std::memory_order_seq_cst);
    wake();
}

void InputQueue::wake() noexcept {
    // One wake-up until the window's thread acknowledges it, however much comes meanwhile.
    if (wakePending_.exchange(true, std::memory_order_seq_cst)) return;
#ifdef __linux__
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
#endif
}

void InputQueue::acknowledgeWake() noexcept {
#ifdef __linux__
    if (wakeFd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    }
#endif
    // Cleared only after the handle is drained. The other way round, a wake in between would have
    // its signal drained while the flag stayed set, and no later wake would signal.
    wakePending_.store(false, std::memory_order_seq_cst);
}

std::vector<InputMessage> InputQueue::takeMessages() {
    std::vector<InputMessage> messages;
    std::size_t tail = ring_->tail.load(std::memory_order_relaxed);
    // Read once: messages pushed from here on are left for the next take.
    const std::size_t head = ring_->head.load(std::memory_order_seq_cst);
    messages.reserve(head - tail);
    for (; tail != head; ++tail)
        messages.push_back(ring_->items[tail & (kCapacity - 1)]);
    // Hands the items back to push, hence only after all of them are copied.
    ring_->tail.store(tail, std::memory_order_release);
    return messages;
}

InputQueue::Controllers InputQueue::takeControllers(std::int64_t nowNs) {
    Controllers taken;
    for (std::size_t i = 0; i < kControllerSlots; ++i) {
        const std::uint32_t seen = slots_[i].load(std::memory_order_seq_cst);
        if ((seen & kFresh) == 0) continue;
        // A half received at 100 ms is still left at 120 ms and taken at 130 ms. halfWaits tells
        // the caller to come back, as no further wake-up may follow.
        if ((seen & kCoarseOnly) && nowNs - coarseSince_[i].load(std::memory_order_relaxed) < kFineHalfWait) {
            taken.halfWaits = true;
            continue;
        }
        // Exchanged only if unchanged: a fine half that came meanwhile is taken next time.
        std::uint32_t slot = seen;
        if (!slots_[i].compare_exchange_strong(slot, 0, std::memory_order_seq_cst)) {
            taken.halfWaits = true;
            continue;
        }
        const MidiController controller = i == kControllerSlots - 1
                                              ? MidiController::PitchBend()
                                              : MidiController::ControlChange(static_cast<int>(i));
        // A coarse half taken alone still has kWide set, so it goes out on the 14-bit scale.
        taken.values.push_back({controller, static_cast<int>(slot & kValueMask), (slot & kWide) ? kTop14 : kTop7});
    }
    return taken;
}

} // namespace tambrel
