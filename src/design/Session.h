#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "memory/PatchRecord.h"
#include "performance/Sequencer.h"

namespace tambrel {

// The sequencer's part of a session: its eight learned steps and its speed.
struct Performance {
    Sequencer::LearnedSteps steps{};
    int speed = 0;
    friend bool operator==(const Performance&, const Performance&) = default;
};

// What the panel keeps of a run for the next one: the 48 values as the panel shows them, the
// memory they came from, and the sequencer's steps and speed.
struct Session {
    PatchRecord patch; // its reserved words stay zero
    int memory = 0;
    Performance performance;
    friend bool operator==(const Session&, const Session&) = default;
};

// The text of a session file: a first line naming the format, then one "name value" line each, the
// 48 values by their record field names as in a patch file.
std::string EncodeSession(const Session& session);
// The session a text holds; none for anything else (a damaged or foreign file), whose every value
// must be in its control's range. Lines this panel does not know are passed over.
std::optional<Session> DecodeSession(std::string_view text);

inline constexpr std::size_t kSessionFileMaxBytes = 16 * 1024;

// The session in the file at `path`; none when there is no file, or it cannot be read or is not
// a session (a damaged file is passed over: the panel starts as it always does).
std::optional<Session> ReadSessionFile(const std::string& path);
// Writes the session file crash-safely: the file there is the old one or the new one, whole.
// Says what went wrong, if anything.
std::optional<std::string> WriteSessionFile(const std::string& path, const Session& session);

} // namespace tambrel
