/*
 * Turns the raw arguments into one CommandLine value and prints nothing itself. ArgumentsOf
 * decodes argv, and ParseCommandLine takes the toolkit's own options out of that list before the
 * parser sees the rest. The checks then run in a fixed order, and the first that settles the
 * matter returns: errors, help, version, a patch command, stray arguments, then the options of a
 * normal run. A run that should end at once carries an exitCode and its message together, status 1
 * for a usage error and 0 for help or version.
 */
#include "app/CommandLine.h"

#include "app/ClockSettings.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace tambrel {

namespace {

std::string HelpText(const QCommandLineParser& parser, const QStringList& arguments) {
    QString text = parser.helpText();
    // Without an application object the parser cannot know the program's name.
    const QString program = arguments.isEmpty() ? QStringLiteral("tambrel") : QFileInfo(arguments.first()).fileName();
    // With an application object the text holds no such placeholder and the replacement changes
    // nothing.
    text.replace(QStringLiteral("<executable_name>"), program);
    return text.toStdString();
}

// The options that the toolkit takes from the command line as it starts, with one dash or two.
struct ToolkitOption {
    const char* name;
    // The value is the next argument, which has to be dropped together with the option.
    bool takesValue;
    bool joinedValue; // also written -name=VALUE
};
// Names stand here without dashes. An option missing from this table goes through to the parser,
// which refuses what it was not given in addOptions.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},
    {"session", true, false},
    {"display", true, false},
    {"geometry", true, false},
    {"name", true, false},
    {"title", true, false},
    {"visual", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", true, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"testability", false, false},
    {"qdevel", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

// An empty error means success; after an error, ours holds only what came before the faulty
// option.
struct Arguments {
    QStringList ours;
    QString error;
};

// The arguments without the toolkit's options and their values.
Arguments WithoutToolkitOptions(const QStringList& arguments) {
    // For example, "tambrel -style fusion --output 2" leaves "tambrel --output 2".
    Arguments result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // "--style" and "-style" both give "style", and "-style=fusion" gives "style=fusion". An
        // argument without a dash gives an empty name, which matches no entry.
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                             : argument.startsWith('-')               ? argument.mid(1)
                                                                      : QString();
        const auto option = std::find_if(std::begin(kToolkitOptions), std::end(kToolkitOptions), [&](const auto& o) {
            // The first argument is the program's name and is kept whatever it looks like, because
            // the parser skips the first entry of its list. The '=' in the comparison keeps
            // "stylesheet=x" from matching "style".
            return i > 0 &&
                   (name == QLatin1String(o.name) || (o.joinedValue && name.startsWith(QLatin1String(o.name) + '=')));
        });
        if (option == std::end(kToolkitOptions)) {
            result.ours << argument;
            continue;
        }
        // A flag, or a value joined with '=', takes up just this one argument, so the next one
        // must stay.
        if (!option->takesValue || name.contains('=')) continue;
        if (i + 1 == arguments.size()) {
            result.error = QStringLiteral("Missing value after '%1'.").arg(argument);
            return result;
        }
        // Steps over the value unread, even if it begins with a dash: "-title --help" loses both
        // words and shows no help.
        ++i;
    }
    return result;
}

// A memory number as the buttons show it: 0 to 20 in plain decimal.
std::optional<int> MemoryNumber(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // Writing the number back and comparing refuses other spellings of it: "07" reads as 7, but
    // "7" is not "07".
    if (!ok || text != QString::number(n) || n < 0 || n > 20) return std::nullopt;
    return n;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tambrel controller: the control panel of the Tambrel synthesizer voice.\n"
                       "Without --output the panel sends to the port remembered from its menu, or to MIDI device 1."));
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Displays this help."));
    const QCommandLineOption version(QStringList{"v", "version"}, QStringLiteral("Displays version information."));
    const QCommandLineOption list(QStringLiteral("list-outputs"),
                                  QStringLiteral("Prints the numbered output ports of every MIDI system and leaves."));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("Sends to the port of this name for this run (the numbers a MIDI system adds to a name "
                       "may be left out), or to device NUMBER: port NUMBER of the first MIDI system that has it."),
        QStringLiteral("NAME|NUMBER"));
    const QCommandLineOption clock(
        QStringLiteral("clock"),
        QStringLiteral("The sequencer's clock for this run: own (its speed slider), jack (the JACK transport) or "
                       "midi (MIDI clock from the input)."),
        QStringLiteral("own|jack|midi"));
    const QCommandLineOption listInputs(
        QStringLiteral("list-inputs"),
        QStringLiteral(
            "Prints the numbered ports that send, of every MIDI system (the panel's MIDI input), and leaves."));
    const QCommandLineOption input(
        QStringLiteral("input"),
        QStringLiteral("Receives from the port of this name for this run (named as for --output), or from port "
                       "NUMBER of --list-inputs."),
        QStringLiteral("NAME|NUMBER"));
    QCommandLineOption noWatch(QStringLiteral("no-port-watch"),
                               QStringLiteral("Does not watch for ports that come and go."));
    noWatch.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption exportPatch(
        QStringLiteral("export-patch"),
        QStringLiteral("--export-patch N FILE writes memory N (0 to 20) of the bank in use to the patch file FILE "
                       "and leaves, without a window or a MIDI port."),
        QStringLiteral("N"));
    const QCommandLineOption importPatch(
        QStringLiteral("import-patch"),
        QStringLiteral("--import-patch FILE N stores the patch file FILE into memory N (0 to 20) of the bank in use "
                       "and leaves; a file that is not such a patch is refused (exit status 1)."),
        QStringLiteral("FILE"));
    parser.addOptions({help, version, list, output, listInputs, input, clock, noWatch, exportPatch, importPatch});

    CommandLine result;
    const Arguments ours = WithoutToolkitOptions(arguments);
    // A toolkit error is tested first, so the parser does not run then and errorText is not asked.
    // parse, unlike process, reports failure to the caller instead of ending the program.
    if (!ours.error.isEmpty() || !parser.parse(ours.ours)) {
        result.exitCode = 1;
        const QString error = ours.error.isEmpty() ? parser.errorText() : ours.error;
        result.message = error.toStdString() + "\n\n" + HelpText(parser, arguments);
        return result;
    }
    // Help comes before the checks on operands, so "--help extra" still succeeds; an unknown
    // option beside it has already failed above.
    if (parser.isSet(help)) {
        result.exitCode = 0;
        result.message = HelpText(parser, arguments);
        return result;
    }
    if (parser.isSet(version)) {
        result.exitCode = 0;
        result.message = "Tambrel controller " TAMBREL_VERSION "\n";
        return result;
    }
    // Returns a copy of result with whatever was filled in before the error, so "--clock jack"
    // followed by an empty --output gives exitCode 1 with clock set. Look at exitCode before the
    // other fields.
    auto usageError = [&](const std::string& what) {
        result.exitCode = 1;
        result.message = what + "\n\n" + HelpText(parser, arguments);
        return result;
    };
    const bool exporting = parser.isSet(exportPatch);
    // These options need two operands, but the parser gives an option one value; the other arrives
    // as a positional argument. This branch must therefore stay ahead of the check that refuses
    // positional arguments.
    if (exporting || parser.isSet(importPatch)) {
        if (exporting && parser.isSet(importPatch))
            return usageError("--export-patch and --import-patch go one at a time.");
        if (parser.isSet(list)) return usageError("--list-outputs does not go with a patch file.");
        if (parser.isSet(listInputs)) return usageError("--list-inputs does not go with a patch file.");
        const QStringList rest = parser.positionalArguments();
        const char* usage = exporting ? "--export-patch N FILE" : "--import-patch FILE N";
        if (rest.size() != 1) return usageError(std::string("Usage: ") + usage + ".");
        // The operands swap places: in "--export-patch 3 FILE" the option's value is the number,
        // in "--import-patch FILE 3" it is the file.
        const QString number = exporting ? parser.value(exportPatch) : rest.first();
        const QString file = exporting ? rest.first() : parser.value(importPatch);
        const auto memory = MemoryNumber(number);
        if (!memory)
            return usageError("'" + number.toStdString() + "' is not a memory number from 0 to 20 (" + usage + ").");
        if (file.isEmpty()) return usageError(std::string("The patch file's name is empty (") + usage + ").");
        // Returning here leaves --clock, --output, --input and --no-port-watch unread. The file
        // name is stored as UTF-8, whatever the locale.
        result.patchCommand = PatchCommand{exporting ? PatchCommand::Kind::Export : PatchCommand::Kind::Import, *memory,
                                           file.toStdString()};
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.exitCode = 1;
        result.message = "Unexpected argument '" + parser.positionalArguments().first().toStdString() + "'.\n\n" +
                         HelpText(parser, arguments);
        return result;
    }
    if (parser.isSet(clock)) {
        // An unknown word gives an empty optional, the same as no --clock at all, so it has to be
        // caught here.
        result.clock = ClockSourceNamed(parser.value(clock).toStdString());
        if (!result.clock)
            return usageError("'" + parser.value(clock).toStdString() + "' is not a clock: own, jack or midi.");
    }
    // An empty name would leave the choice to device 1: the user asked for a port and gets another.
    if (parser.isSet(output) && parser.value(output).isEmpty())
        return usageError("--output needs the name of a port or a device number.");
    result.listOutputs = parser.isSet(list);
    result.listInputs = parser.isSet(listInputs);
    // Kept as text; telling a name from a number is not done here.
    if (parser.isSet(output)) result.output = parser.value(output).toStdString();
    if (parser.isSet(input)) {
        // Trimming serves this test alone; the stored text keeps its spaces.
        if (parser.value(input).trimmed().isEmpty()) return usageError("--input needs the name or number of a port.");
        result.input = parser.value(input).toStdString();
    }
    result.watchPorts = !parser.isSet(noWatch);
    return result;
}

// Decodes by the locale's encoding and copies, so the list does not depend on argv afterwards. The
// program's name stays first, as ParseCommandLine expects.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace tambrel
