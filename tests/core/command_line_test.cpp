// The command line is read before the toolkit starts: these run without any window system.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace tambrel::testing {
namespace {

// Each row is parsed on its own. The output, list and watch columns count only in rows without an
// exit code, because the loop leaves a row as soon as the parser has given one.
TEST(CommandLine, ReadsTheOutputTheListAndTheUsualOptions) {
    struct Case {
        QStringList args;
        // Empty when the program is to go on starting, 0 when the command line asked only for a
        // text such as the help, 1 for a usage error.
        std::optional<int> exitCode;
        // The text as it was typed, so "3" stays a string here. Empty means the option was not
        // given, which differs from giving it an empty name: that is a usage error.
        std::optional<std::string> output;
        bool list;
        // True unless --no-port-watch is given.
        bool watch;
    };
    // A toolkit option that takes a value must take the next word with it: "xcb" after -platform
    // is no stray argument, while "extra" on its own is one. A usage error outranks every other
    // request, so --help together with --bogus gives 1, not 0.
    const Case cases[] = {
        {{"tambrel"}, {}, {}, false, true},
        {{"tambrel", "--output", "tambrel_out:capture"}, {}, "tambrel_out:capture", false, true},
        {{"tambrel", "--output=3"}, {}, "3", false, true},
        {{"tambrel", "--list-outputs"}, {}, {}, true, true},
        {{"tambrel", "--no-port-watch"}, {}, {}, false, false},
        {{"tambrel", "--help"}, 0, {}, false, true},
        {{"tambrel", "-v"}, 0, {}, false, true},
        // The window system's options are the toolkit's, with one dash or two, their values too.
        {{"tambrel", "-platform", "xcb", "--output", "2"}, {}, "2", false, true},
        {{"tambrel", "--style", "fusion", "-style=fusion", "-reverse", "-display", ":1"}, {}, {}, false, true},
        {{"tambrel", "-qwindowgeometry", "745x446+0+0", "--list-outputs"}, {}, {}, true, true},
        // Usage errors, before the toolkit could stop at a missing display.
        {{"tambrel", "--bogus"}, 1, {}, false, true},
        {{"tambrel", "--output"}, 1, {}, false, true},
        // An empty name names no port: never device 1 in its place.
        {{"tambrel", "--output", ""}, 1, {}, false, true},
        {{"tambrel", "--output="}, 1, {}, false, true},
        {{"tambrel", "--list-outputs", "--output="}, 1, {}, false, true},
        {{"tambrel", "extra"}, 1, {}, false, true},
        {{"tambrel", "--list-outputs", "--bogus"}, 1, {}, false, true},
        {{"tambrel", "--help", "--bogus"}, 1, {}, false, true},
        {{"tambrel", "-platform"}, 1, {}, false, true},
        {{"tambrel", "--output", "2", "-platform=xcb"}, 1, {}, false, true}, // not the toolkit's spelling
    };
    for (const auto& c : cases) {
        const auto got = ParseCommandLine(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(got.exitCode, c.exitCode) << what;
        // This asks whether there is an exit code, not whether it is nonzero: the 0 of --help
        // comes in here too and skips the checks below.
        if (got.exitCode) {
            // An error says what is wrong, then shows the usage.
            if (*got.exitCode == 1) {
                EXPECT_NE(got.message.find("\n\nUsage: "), std::string::npos) << what;
            }
            continue;
        }
        EXPECT_EQ(got.output, c.output) << what;
        EXPECT_EQ(got.listOutputs, c.list) << what;
        EXPECT_EQ(got.watchPorts, c.watch) << what;
    }
    // Started by its full path, the program must still call itself plain "tambrel", at the very
    // start of the text.
    const auto help = ParseCommandLine({"/usr/bin/tambrel", "--help"}).message;
    EXPECT_EQ(help.find("Usage: tambrel"), 0u) << help;
    EXPECT_NE(help.find("--list-outputs"), std::string::npos);
    // This option is accepted but kept out of the help.
    EXPECT_EQ(help.find("--no-port-watch"), std::string::npos);
    EXPECT_NE(ParseCommandLine({"tambrel", "--bogus"}).message.find("Unknown option 'bogus'"), std::string::npos);
    // Position 0: the error comes first, and the usage follows it.
    EXPECT_EQ(ParseCommandLine({"tambrel", "--output="}).message.find("--output needs the name of a port"), 0u);
}

// The two options take their words in opposite order, export the number first and import the file
// first, but both end up in a PatchCommand as kind, number, file.
TEST(CommandLine, ReadsTheExportAndImportOfAPatchFile) {
    using Kind = PatchCommand::Kind;
    struct Case {
        QStringList args;
        std::optional<PatchCommand> command; // none: a usage error
    };
    // Numbers run from 0 to 20: both ends are accepted, 21 and -1 are refused, and so is "07" with
    // its leading zero. One word too few or too many is an error, as is a second command or a list
    // request beside the first.
    const Case cases[] = {
        {{"tambrel", "--export-patch", "7", "bass.tbpatch"}, PatchCommand{Kind::Export, 7, "bass.tbpatch"}},
        {{"tambrel", "--import-patch", "/tmp/a b.tbpatch", "20"}, PatchCommand{Kind::Import, 20, "/tmp/a b.tbpatch"}},
        {{"tambrel", "--import-patch=p.tbpatch", "0"}, PatchCommand{Kind::Import, 0, "p.tbpatch"}},
        {{"tambrel", "-platform", "xcb", "--export-patch", "0", "p"}, PatchCommand{Kind::Export, 0, "p"}},
        {{"tambrel", "--export-patch", "21", "p"}, {}},
        {{"tambrel", "--export-patch", "-1", "p"}, {}},
        {{"tambrel", "--export-patch", "07", "p"}, {}},
        {{"tambrel", "--export-patch", "x", "p"}, {}},
        {{"tambrel", "--export-patch", "7"}, {}},
        {{"tambrel", "--export-patch", "7", "p", "q"}, {}},
        {{"tambrel", "--import-patch", "p"}, {}},
        {{"tambrel", "--import-patch", "", "3"}, {}},
        {{"tambrel", "--export-patch", "1", "p", "--import-patch", "q"}, {}},
        {{"tambrel", "--list-outputs", "--export-patch", "1", "p"}, {}},
    };
    for (const auto& c : cases) {
        const auto got = ParseCommandLine(c.args);
        const std::string what = c.args.join(' ').toStdString();
        // After a usage error no command may be left behind, even where half of one had been read.
        EXPECT_EQ(got.patchCommand, c.command) << what;
        // A valid command sets no exit code. The 1 is wrapped in an optional because nullopt and a
        // plain int have no common type for the two branches.
        EXPECT_EQ(got.exitCode, c.command ? std::nullopt : std::optional<int>(1)) << what;
        if (!c.command) {
            EXPECT_NE(got.message.find("\n\nUsage: "), std::string::npos) << what;
        }
    }
    const auto help = ParseCommandLine({"tambrel", "--help"}).message;
    EXPECT_NE(help.find("--export-patch N FILE"), std::string::npos);
    EXPECT_NE(help.find("--import-patch FILE N"), std::string::npos);
}

} // namespace
} // namespace tambrel::testing

namespace tambrel::testing {
namespace {

// The input follows the rules of the output: a missing or blank name is an error, and a number
// stays text. Both lists may be asked for at once, but a list and a patch command may not.
TEST(CommandLine, ReadsTheInputAndItsList) {
    struct Case {
        QStringList args;
        std::optional<int> exitCode;
        std::optional<std::string> input;
        bool listInputs;
    };
    const Case cases[] = {
        {{"tambrel", "--input", "keys:out"}, {}, "keys:out", false},
        {{"tambrel", "--input=2", "--output", "1"}, {}, "2", false},
        {{"tambrel", "--list-inputs"}, {}, {}, true},
        {{"tambrel", "--list-inputs", "--list-outputs"}, {}, {}, true},
        {{"tambrel", "--input"}, 1, {}, false},
        {{"tambrel", "--input", " "}, 1, {}, false},
        {{"tambrel", "--list-inputs", "--export-patch", "1", "p"}, 1, {}, false},
    };
    for (const auto& c : cases) {
        const auto got = ParseCommandLine(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(got.exitCode, c.exitCode) << what;
        // The input and list columns of an error row are not compared.
        if (got.exitCode) continue;
        EXPECT_EQ(got.input, c.input) << what;
        EXPECT_EQ(got.listInputs, c.listInputs) << what;
    }
    const auto help = ParseCommandLine({"tambrel", "--help"}).message;
    EXPECT_NE(help.find("--input <NAME|NUMBER>"), std::string::npos) << help;
    EXPECT_NE(help.find("--list-inputs"), std::string::npos);
}

} // namespace
} // namespace tambrel::testing
