#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace tambrel {

// A patch file to or from a memory of the bank in use, without a window or a MIDI port.
struct PatchCommand {
    enum class Kind { Export, Import };
    Kind kind = Kind::Export;
    int memory = 0; // 0 to 20
    std::string file;
    friend bool operator==(const PatchCommand&, const PatchCommand&) = default;
};

// What the command line asks for.
struct CommandLine {
    // Set when the program is to print `message` and leave with this code (help, version, an
    // error in the arguments).
    std::optional<int> exitCode;
    std::string message;
    bool listOutputs = false;
    bool listInputs = false;
    std::optional<std::string> output; // --output NAME or NUMBER, for this run
    std::optional<std::string> input;  // --input NAME or NUMBER, for this run
    bool watchPorts = true;            // off only to measure what the watch costs
    std::optional<PatchCommand> patchCommand;
};

// Reads the whole command line (the program's name first) before the toolkit starts, so that a
// usage error is told the same way with or without a display. The window system's own options
// (-platform NAME, -style NAME, -reverse, ...) are left for the toolkit.
CommandLine ParseCommandLine(const QStringList& arguments);

// The arguments of main as Qt strings.
QStringList ArgumentsOf(int argc, char** argv);

} // namespace tambrel
