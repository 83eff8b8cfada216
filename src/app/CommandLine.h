#pragma once

#include <QStringList>

#include <optional>
#include <string>

namespace tambrel {

// What the command line asks for.
struct CommandLine {
    // Set when the program is to print `message` and leave with this code (help, version, an
    // error in the arguments).
    std::optional<int> exitCode;
    std::string message;
    bool listOutputs = false;
    std::optional<std::string> output; // --output NAME or NUMBER, for this run
    bool watchPorts = true;            // off only to measure what the watch costs
};

// Reads the arguments (the program's name first). Before the application object exists the
// window system's own options (-platform, -style, ...) are still among them, so unknown options
// are errors only when `strict`.
CommandLine ParseCommandLine(const QStringList& arguments, bool strict);

// The arguments of main as Qt strings.
QStringList ArgumentsOf(int argc, char** argv);

} // namespace tambrel
