/*
 * Keeps the names of a bank's memories in a text file beside it, one line per named slot: number,
 * tab, name. Several panels may share that file, so each slot named here since the last read is
 * flagged; reading takes the file's names for the unflagged slots, and a save merges the same way
 * under the folder's lock before it writes. A names file that could not be read at loading blocks
 * later reads and saves, which keeps its contents from being overwritten.
 */
#include "library/MemoryNames.h"

#include <charconv>
#include <cstdint>

namespace tambrel {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The characters of UTF-8 text; none when the bytes are not UTF-8 (overlong forms and surrogates
// included).
std::optional<std::u32string> CharactersOf(std::string_view text) {
    std::u32string characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        // The lead byte's top bits give the length of the sequence. A continuation byte in this
        // place, or 0xF8 and above, gives 0 and is refused.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The mask keeps the lead byte's payload bits. For the bytes C3 A9 it is 0x7F >> 2 = 0x1F,
        // which leaves 3; the loop then makes 3 << 6 | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        // The least code each length may carry, indexed by length. C0 80 decodes to 0, below the
        // 0x80 that two bytes need, so it is refused as overlong.
        constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        characters.push_back(static_cast<char32_t>(code));
        i += length;
    }
    return characters;
}

// The characters a name is refused for, and why: a name is one line of visible text.
struct NotInAName {
    // Both ends of the range belong to it.
    char32_t first;
    char32_t last;
    const char* why;
};
constexpr const char* kOneLine = "a name is one line of text, without line breaks, tabs or other control characters";
constexpr const char* kDirection =
    "a name cannot hold the invisible marks that change the direction of text (such as U+200F or U+202E)";
constexpr NotInAName kNotInAName[] = {
    {0x0000, 0x001F, kOneLine},   // line feed, tab and the other controls of ASCII
    {0x007F, 0x009F, kOneLine},   // delete and the controls after it, the next-line control U+0085 among them
    {0x2028, 0x2029, kOneLine},   // the line and paragraph separators
    {0x061C, 0x061C, kDirection}, // the Arabic letter mark
    {0x200E, 0x200F, kDirection}, // the left-to-right and right-to-left marks
    {0x202A, 0x202E, kDirection}, // the embeddings and overrides
    {0x2066, 0x2069, kDirection}, // the isolates
};

BankFileResult Failed(std::string message) { return {false, std::move(message)}; }

// The names the file holds for every slot not named here since it was read.
void TakeNames(MemoryNames& names, const SlotNames& file) {
    // An empty name in the file is taken too, so a name that another panel removed disappears here
    // as well.
    for (std::size_t slot = 0; slot < names.names.size(); ++slot)
        if (!names.namedSinceRead[slot]) names.names[slot] = file[slot];
}

// What the file at `path` holds: its names, or why they cannot be read.
struct NamesFile {
    FileContents contents;
    DecodedNames decoded;
};

NamesFile ReadNamesFile(const std::string& path) {
    // One byte more than the limit is asked for, so that a file that is too large shows itself by
    // its size without being read whole.
    NamesFile file{ReadPlainFile(path, IfMissing::Absent, kNamesFileMaxBytes + 1), {}};
    if (file.contents.problem) {
        file.decoded.problem = "could not " + file.contents.problem->action + " it: " + file.contents.problem->reason;
    } else if (file.contents.bytes.size() > kNamesFileMaxBytes) {
        file.decoded.problem = "it is larger than a names file can be";
    } else if (file.contents.exists) {
        const auto& b = file.contents.bytes;
        file.decoded = DecodeNames(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
    // A file that does not exist comes back with no names and no problem, the same as a bank in
    // which nothing is named.
    return file;
}

} // namespace

std::string NamesPathOf(const std::string& bankPath) { return bankPath + kNamesFileSuffix; }

// The empty name passes, since it stands for no name. Forbidden characters are reported before
// excess length, and length counts code points, not bytes: an "é" written as C3 A9 counts once.
std::optional<std::string> NameProblem(std::string_view name) {
    const auto characters = CharactersOf(name);
    if (!characters) return "the name is not UTF-8 text";
    for (const char32_t c : *characters)
        for (const auto& refused : kNotInAName)
            if (c >= refused.first && c <= refused.last) return refused.why;
    if (characters->size() > kMemoryNameMaxCharacters)
        return "a name has at most " + std::to_string(kMemoryNameMaxCharacters) + " characters, this one has " +
               std::to_string(characters->size());
    return std::nullopt;
}

// Stops at the first bad line. The names read before it stay in the result, so a caller must look
// at the problem before using them.
DecodedNames DecodeNames(std::string_view text) {
    DecodedNames result;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3); // a byte-order mark some editors write
    std::array<bool, kSlotCount> seen{};
    // Blank lines are skipped but still counted, so the number in a message matches what an editor
    // shows.
    for (int lineNumber = 1; !text.empty(); ++lineNumber) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1); // written on a system that ends lines so
        if (line.empty()) continue;
        const auto where = "line " + std::to_string(lineNumber) + ": ";
        const auto tab = line.find('\t');
        int slot = -1;
        const auto number = line.substr(0, tab);
        const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), slot);
        // The number must fill everything before the tab: "3x" stops short of the end and is
        // refused, and "-1" parses but falls out of range. Without a tab the whole line was taken
        // as the number, hence the separate test.
        if (tab == std::string_view::npos || number.empty() || error != std::errc{} ||
            rest != number.data() + number.size() || slot < 0 || slot >= kSlotCount) {
            result.problem = where + "it is not a memory number from 0 to 20, a tab and a name";
            return result;
        }
        // A separate record of slots is needed because a line may give an empty name, which would
        // look the same as a slot not yet met.
        if (seen[static_cast<std::size_t>(slot)]) {
            result.problem = where + "memory " + std::to_string(slot) + " is named twice";
            return result;
        }
        seen[static_cast<std::size_t>(slot)] = true;
        // The name runs from the first tab to the end of the line; a second tab lands in the name,
        // where NameProblem refuses it.
        const auto name = line.substr(tab + 1);
        if (auto problem = NameProblem(name)) {
            result.problem = where + *problem;
            return result;
        }
        result.names[static_cast<std::size_t>(slot)] = std::string(name);
    }
    return result;
}

std::string EncodeNames(const SlotNames& names) {
    std::string text;
    // Slots without a name get no line, so the text is empty when nothing is named. DecodeNames
    // reads a missing line back as the empty name.
    for (std::size_t slot = 0; slot < names.size(); ++slot)
        if (!names[slot].empty()) text += std::to_string(slot) + '\t' + names[slot] + '\n';
    return text;
}

BankFileResult LoadNames(MemoryNames& names, const std::string& path) {
    names = {};
    std::optional<FileProblem> linkProblem;
    RemoveLeftovers(FollowLinks(path, linkProblem));
    const auto file = ReadNamesFile(path);
    if (!file.decoded.problem.empty()) {
        // This reason stays set after the failure, and ReadNameChanges and SaveNames both turn
        // back while it is there.
        names.unreadNames = file.decoded.problem;
        return Failed("Could not read the memory names " + Quoted(path) + ": " + file.decoded.problem +
                      ". The memories are shown without names, and no name will be saved over this file.");
    }
    names.names = file.decoded.names;
    names.seen = file.contents.stamp;
    return {};
}

void ReadNameChanges(MemoryNames& names, const std::string& path) {
    if (!names.unreadNames.empty()) return;
    const auto now = StampOf(path);
    // An equal stamp means the file is the one read last, so the usual call ends without opening
    // it.
    if (!now || now == names.seen) return;
    const auto file = ReadNamesFile(path);
    // The old stamp is kept when the file cannot be read or decoded, so the next call tries again.
    if (!file.contents.exists || !file.decoded.problem.empty()) return;
    TakeNames(names, file.decoded.names);
    // The stamp comes from the read itself, not from the earlier look, because the file may have
    // been replaced between the two.
    names.seen = file.contents.stamp;
}

BankFileResult SaveNames(MemoryNames& names, const std::string& path, std::span<const NameCondition> conditions) {
    auto notSaved = [&](const std::string& why) {
        return Failed("The memory names " + Quoted(path) + " were not saved: " + why +
                      ". The file is left as it is; the names are kept until the panel closes.");
    };
    if (!names.unreadNames.empty()) return notSaved("the file could not be read (" + names.unreadNames + ")");
    std::optional<FileProblem> problem;
    const std::string target = FollowLinks(path, problem);
    if (problem) return notSaved("could not " + problem->action + " " + Quoted(problem->path) + ": " + problem->reason);
    // The lock is held until the return, so the reading, the conditions and the replacement act on
    // the same state of the file among panels that take it.
    FolderLock lock;
    if (auto lockProblem = lock.acquire(FolderOf(target)))
        return notSaved("could not lock " + Quoted(lockProblem->path) + ": " + lockProblem->reason);
    RemoveLeftovers(target);
    const auto old = ReadNamesFile(target);
    if (!old.decoded.problem.empty()) return notSaved(old.decoded.problem);
    if (old.contents.exists && !MayWrite(target))
        return notSaved("it is write-protected, and this user may not write it");
    for (const auto& c : conditions) {
        const auto slot = static_cast<std::size_t>(c.slot);
        const std::string& there = old.decoded.names.at(slot);
        // A condition lists two names the slot may have in the file; any other means someone named
        // it meanwhile.
        if (there == c.allowed[0] || there == c.allowed[1]) continue;
        // One failed condition refuses the whole step. Every slot in the conditions takes the
        // file's name and loses its flag, so a swap of two memories is never left half done, and a
        // later save does not write the refused names.
        for (const auto& taken : conditions) {
            names.names.at(static_cast<std::size_t>(taken.slot)) =
                old.decoded.names.at(static_cast<std::size_t>(taken.slot));
            names.namedSinceRead.at(static_cast<std::size_t>(taken.slot)) = false;
        }
        BankFileResult result = Failed("Memory " + std::to_string(c.slot) + " was named by another panel since in " +
                                       Quoted(path) + "; it keeps that name.");
        result.refused = true;
        return result;
    }
    // Example: this panel named slot 3 and another has since named slot 5. Slot 3 keeps the name
    // given here, slot 5 takes the file's, and the text written below holds both.
    if (old.contents.exists) {
        TakeNames(names, old.decoded.names); // other panels' names since this one last read the file
        names.seen = old.contents.stamp;
    }
    const std::string text = EncodeNames(names.names);
    // No file is made just to say that nothing is named. An existing file is still rewritten, even
    // as empty, since its old names have to go.
    if (!old.contents.exists && text.empty()) return {};
    std::optional<FileStamp> written;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto replaceProblem = ReplaceFile(target, bytes, old.contents, written);
    if (replaceProblem && !replaceProblem->replaced)
        return notSaved("could not " + replaceProblem->action + " " + Quoted(replaceProblem->path) + ": " +
                        replaceProblem->reason);
    // The flags are cleared once the file holds the names, also when the disk problem below is
    // reported. After a failed replacement they stay set, so the names survive the next read and
    // go into the next save.
    names.namedSinceRead = {};
    names.seen = written;
    if (replaceProblem)
        return Failed("The memory names " + Quoted(path) +
                      " were written, but they may not have reached the disk: could not " + replaceProblem->action +
                      " " + Quoted(replaceProblem->path) + ": " + replaceProblem->reason + ".");
    return {};
}

} // namespace tambrel
