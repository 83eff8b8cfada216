#include "design/PatchHistory.h"

#include <cassert>
#include <cstring>

namespace tambrel {

// A step's record in the history's bytes, in this order:
//   head    a step of a control's gesture with nothing else: the control's place in the recall
//           order, below kGeneral; any other step: kGeneral, its kind and which parts follow,
//           then its name's first number, its second one (when it has one), the memory the panel
//           came from before and after (when it changed) and the address of its extras (when
//           it has some)
//   fields  how many, then each: its word, with how wide its values are kept, then the value
//           before and the value after: both in one byte when both are 0 to 15 (a check box),
//           one byte each when both are 0 to 255, else two bytes each
//   length  how many bytes come before it in the record, 7 bits a byte from the last, the last
//           one's top bit set when there is another: undo walks the records from the newest back
namespace {

using Bytes = std::deque<std::uint8_t>;

// The head's bits.
constexpr std::uint8_t kGeneral = 0x80;
constexpr std::uint8_t kKindBits = 0x0F;
constexpr std::uint8_t kHasOrigin = 0x10;
constexpr std::uint8_t kHasExtras = 0x20;
constexpr std::uint8_t kHasB = 0x40;
// A field's first byte: its word and how wide its values are kept.
constexpr std::uint8_t kWordBits = 0x3F;
constexpr std::uint8_t kWidthBits = 0xC0;
constexpr std::uint8_t kNibbles = 0x00;
constexpr std::uint8_t kBytes = 0x40;
constexpr std::uint8_t kWords = 0x80;
// The length's last byte.
constexpr std::uint8_t kMoreLength = 0x80;
constexpr std::uint8_t kLengthBits = 0x7F;

static_assert(static_cast<std::uint8_t>(StepKind::BackToSession) <= kKindBits);
static_assert(kPatchFieldCount <= kWordBits + 1);
static_assert((kWordBits & kWidthBits) == 0);

std::uint8_t WidthOf(const FieldChange& f) {
    const auto within = [&](int most) { return f.before >= 0 && f.before <= most && f.after >= 0 && f.after <= most; };
    return within(0x0F) ? kNibbles : within(0xFF) ? kBytes : kWords;
}

void PutField(Bytes& out, const FieldChange& f) {
    const std::uint8_t width = WidthOf(f);
    out.push_back(static_cast<std::uint8_t>(f.word | width));
    if (width == kNibbles) return out.push_back(static_cast<std::uint8_t>(f.before << 4 | f.after));
    for (const std::int16_t value : {f.before, f.after}) {
        const auto bits = static_cast<std::uint16_t>(value);
        out.push_back(static_cast<std::uint8_t>(bits));
        if (width == kWords) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
}

// The bytes of one record, read from its start on.
class Reader {
public:
    Reader(const Bytes& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    std::uint8_t next() { return bytes_[at_++]; }
    FieldChange field() {
        const std::uint8_t head = next();
        FieldChange f{static_cast<std::uint8_t>(head & kWordBits), 0, 0};
        const std::uint8_t width = head & kWidthBits;
        if (width == kNibbles) {
            const std::uint8_t both = next();
            f.before = static_cast<std::int16_t>(both >> 4);
            f.after = static_cast<std::int16_t>(both & 0x0F);
            return f;
        }
        f.before = value(width == kWords);
        f.after = value(width == kWords);
        return f;
    }
    std::size_t at() const { return at_; }

private:
    std::int16_t value(bool wide) {
        const std::uint16_t low = next();
        return static_cast<std::int16_t>(wide ? low | next() << 8 : low);
    }

    const Bytes& bytes_;
    std::size_t at_;
};

} // namespace

struct PatchHistory::Record {
    PatchStep step;
    StepExtras* extras = nullptr;
    std::size_t end = 0; // where the next record begins
};

PatchHistory::Record PatchHistory::read(std::size_t at) const {
    Reader in(bytes_, at);
    Record record;
    PatchStep& step = record.step;
    const std::uint8_t head = in.next();
    if (head < kGeneral) {
        step.name = {StepKind::Control, head};
    } else {
        step.name.kind = static_cast<StepKind>(head & kKindBits);
        step.name.a = in.next();
        if (head & kHasB) step.name.b = in.next();
        if (head & kHasOrigin) {
            const auto before = static_cast<std::int8_t>(in.next());
            step.origin = OriginChange{before, static_cast<std::int8_t>(in.next())};
        }
        if (head & kHasExtras) {
            unsigned char address[sizeof record.extras];
            for (auto& byte : address)
                byte = in.next();
            std::memcpy(&record.extras, address, sizeof address);
        }
    }
    step.extras = record.extras;
    step.fields.resize(in.next());
    for (auto& field : step.fields)
        field = in.field();
    const std::size_t length = in.at() - at;
    record.end = in.at() + (length > kLengthBits ? 2 : 1);
    return record;
}

std::size_t PatchHistory::startBefore(std::size_t end) const {
    const std::uint8_t last = bytes_[end - 1];
    if (!(last & kMoreLength)) return end - 1 - last;
    return end - 2 - (std::size_t{bytes_[end - 2]} << 7 | (last & kLengthBits));
}

void PatchHistory::append(const StepName& name, const std::optional<OriginChange>& origin, const FieldChanges& fields,
                          StepExtras* extras) {
    const std::size_t start = bytes_.size();
    if (name.kind == StepKind::Control && name.a < kGeneral && name.b == 0 && !origin && !extras) {
        bytes_.push_back(name.a);
    } else {
        bytes_.push_back(kGeneral | static_cast<std::uint8_t>(name.kind) | (origin ? kHasOrigin : 0) |
                         (extras ? kHasExtras : 0) | (name.b != 0 ? kHasB : 0));
        bytes_.push_back(name.a);
        if (name.b != 0) bytes_.push_back(name.b);
        if (origin) {
            bytes_.push_back(static_cast<std::uint8_t>(origin->before));
            bytes_.push_back(static_cast<std::uint8_t>(origin->after));
        }
        if (extras) {
            unsigned char address[sizeof extras];
            std::memcpy(address, &extras, sizeof address);
            bytes_.insert(bytes_.end(), std::begin(address), std::end(address));
        }
    }
    // A step changes each word of the record at most once.
    assert(fields.size() <= kPatchFieldCount);
    bytes_.push_back(static_cast<std::uint8_t>(fields.size()));
    for (const auto& f : fields)
        PutField(bytes_, f);
    const std::size_t length = bytes_.size() - start;
    if (length <= kLengthBits) {
        bytes_.push_back(static_cast<std::uint8_t>(length));
    } else {
        assert(length >> 7 <= 0xFF);
        bytes_.push_back(static_cast<std::uint8_t>(length >> 7));
        bytes_.push_back(static_cast<std::uint8_t>(kMoreLength | (length & kLengthBits)));
    }
}

void PatchHistory::erase(std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to;) {
        const Record record = read(at);
        delete record.extras;
        at = record.end;
    }
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.begin() + static_cast<std::ptrdiff_t>(to));
}

void PatchHistory::push(StepName name, std::optional<OriginChange> origin, const FieldChanges& fields,
                        std::unique_ptr<StepExtras> extras) {
    erase(doneEnd_, bytes_.size());
    append(name, origin, fields, extras.release());
    count_ = done_ + 1;
    if (count_ > kCapacity) {
        erase(0, read(0).end);
        --count_;
    }
    done_ = count_;
    doneEnd_ = bytes_.size();
}

void PatchHistory::changeTop(const FieldChanges& fields) {
    if (!topOpen()) return;
    const std::size_t start = startBefore(doneEnd_);
    const Record top = read(start);
    bytes_.resize(start); // its extras stay, in the record that replaces it
    append(top.step.name, top.step.origin, fields, top.extras);
    doneEnd_ = bytes_.size();
}

void PatchHistory::dropTop() {
    if (topOpen()) dropUndoStep();
}

std::optional<PatchStep> PatchHistory::undoStep() const {
    if (done_ == 0) return std::nullopt;
    return read(startBefore(doneEnd_)).step;
}

std::optional<PatchStep> PatchHistory::redoStep() const {
    if (done_ == count_) return std::nullopt;
    return read(doneEnd_).step;
}

void PatchHistory::stepBack() {
    if (done_ == 0) return;
    doneEnd_ = startBefore(doneEnd_);
    --done_;
}

void PatchHistory::stepForward() {
    if (done_ == count_) return;
    doneEnd_ = read(doneEnd_).end;
    ++done_;
}

void PatchHistory::dropUndoStep() {
    if (done_ == 0) return;
    const std::size_t start = startBefore(doneEnd_);
    erase(start, doneEnd_);
    doneEnd_ = start;
    --done_;
    --count_;
}

void PatchHistory::dropRedoStep() {
    if (done_ == count_) return;
    erase(doneEnd_, read(doneEnd_).end);
    --count_;
}

void PatchHistory::clear() {
    erase(0, bytes_.size());
    count_ = done_ = doneEnd_ = 0;
}

} // namespace tambrel
