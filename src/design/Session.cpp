/*
 * Turns a session into lines of text and back, and keeps that text in a file. Encoding writes a
 * fixed first line, then one line per value, each a key, a blank and the value. Decoding first
 * collects the lines by key and then asks for the keys it needs, so their order in the file is
 * free. It is all or nothing: one missing, repeated or out-of-range value gives no session, and a
 * caller gets no half-filled one.
 */
#include "design/Session.h"

#include <charconv>
#include <map>

#include "memory/PatchRanges.h"
#include "memory/SafeFile.h"
#include "panel/Layout.h"

namespace tambrel {

namespace {

constexpr std::string_view kFirstLine = "Tambrel session 1";
constexpr std::string_view kMemoryKey = "memory";
constexpr std::string_view kSpeedKey = "speed";
constexpr std::string_view kStepsKey = "steps";
// A step never learned.
constexpr std::string_view kNoStep = "-";

// The whole text must be one decimal number: "-3" is taken, while "", "12x", " 12" and a number
// too large for an int give none.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool Within(int value, int min, int max) { return value >= min && value <= max; }

// A key offset that the keyboard gives: one of its keys, or the rest key.
bool IsKeyOffset(int offset) { return offset == kRestKeyIndex - kLowestKeyIndex || Within(offset, 0, kKeyCount - 1); }

// Takes one word per step, parted by single blanks. When the words run out early the next word is
// empty, which is neither "-" nor a number, so a short list is refused as a long one is.
std::optional<Sequencer::LearnedSteps> Steps(std::string_view text) {
    Sequencer::LearnedSteps steps;
    for (auto& step : steps) {
        const auto blank = text.find(' ');
        const auto word = text.substr(0, blank);
        // Without the test for npos, blank + 1 would wrap round to 0 and the last word would be
        // read again for the next step.
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        if (word == kNoStep) continue;
        const auto offset = Number(word);
        if (!offset || !IsKeyOffset(*offset)) return std::nullopt;
        step = *offset;
    }
    if (!text.empty()) return std::nullopt;
    return steps;
}

} // namespace

std::string EncodeSession(const Session& session) {
    std::string text = std::string(kFirstLine) + "\n";
    text += std::string(kMemoryKey) + " " + std::to_string(session.memory) + "\n";
    text += std::string(kSpeedKey) + " " + std::to_string(session.performance.speed) + "\n";
    // Each step brings its own leading blank, so the line reads like "steps - 4 -" and splits at
    // its first blank into key and list.
    text += kStepsKey;
    for (const auto& step : session.performance.steps)
        text += " " + (step ? std::to_string(*step) : std::string(kNoStep));
    text += "\n";
    for (const auto& f : kPatchRecordLayout)
        if (f.rule != Stored::Reserved) text += std::string(f.field()) + " " + std::to_string(session.patch[f]) + "\n";
    return text;
}

std::optional<Session> DecodeSession(std::string_view text) {
    if (text.size() > kSessionFileMaxBytes) return std::nullopt;
    // Key and value are views into `text`; they serve only within this call, and what goes into
    // the session is numbers.
    std::map<std::string_view, std::string_view> values;
    // An empty text skips the loop with no values collected, and fails below for want of the
    // memory.
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (first) {
            if (line != kFirstLine) return std::nullopt;
            first = false;
            continue;
        }
        const auto blank = line.find(' ');
        // An empty line inside the text is refused here too. The newline that ends the last line
        // makes none, since the loop stops once nothing follows it.
        if (blank == std::string_view::npos) return std::nullopt;
        if (!values.emplace(line.substr(0, blank), line.substr(blank + 1)).second) return std::nullopt; // twice
    }
    // A missing key and a value that is not a number look the same to the callers: both give none.
    auto value = [&](std::string_view key) -> std::optional<int> {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : Number(it->second);
    };
    Session session;
    const auto memory = value(kMemoryKey);
    if (!memory || !Within(*memory, 0, kSlotCount - 1)) return std::nullopt;
    session.memory = *memory;
    const auto speed = value(kSpeedKey);
    const auto& speedRange = LayoutOf("sSeqSpeed").range;
    if (!speed || !Within(*speed, speedRange.min, speedRange.max)) return std::nullopt;
    session.performance.speed = *speed;
    const auto steps = values.find(kStepsKey);
    if (steps == values.end()) return std::nullopt;
    const auto learned = Steps(steps->second);
    if (!learned) return std::nullopt;
    session.performance.steps = *learned;
    // Only known fields are asked for, so an unknown key simply stays unread in the map.
    for (const auto& f : kPatchRecordLayout) {
        if (f.rule == Stored::Reserved) continue;
        const auto number = value(f.field());
        const auto range = StoredRangeOf(f);
        if (!number || !Within(*number, range.min, range.max)) return std::nullopt;
        // The range check comes before the narrowing to 16 bits, so it judges the number as
        // written.
        session.patch[f] = static_cast<std::int16_t>(*number);
    }
    return session;
}

std::optional<Session> ReadSessionFile(const std::string& path) {
    // The limit is one byte more than DecodeSession accepts, so a text that fills it is refused
    // there as too long.
    const auto file = ReadPlainFile(path, IfMissing::Absent, kSessionFileMaxBytes + 1);
    if (!file.exists || file.problem) return std::nullopt;
    return DecodeSession(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
}

std::optional<std::string> WriteSessionFile(const std::string& path, const Session& session) {
    const std::string text = EncodeSession(session);
    const auto outcome =
        ReplaceWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (outcome.writeProtected)
        return "The panel's session \"" + path +
               "\" was not kept: it is write-protected, and this user may not write it.";
    // A folder that could not be flushed leaves the new file in place, which is all a session needs.
    if (const auto& p = outcome.problem; p && !p->replaced)
        return "Could not keep the panel's session in \"" + path + "\": could not " + p->action + " \"" + p->path +
               "\": " + p->reason + ".";
    return std::nullopt;
}

} // namespace tambrel
