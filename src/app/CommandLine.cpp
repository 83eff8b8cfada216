#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace tambrel {

namespace {

std::string HelpText(const QCommandLineParser& parser, const QStringList& arguments) {
    QString text = parser.helpText();
    // Without an application object the parser cannot know the program's name.
    const QString program = arguments.isEmpty() ? QStringLiteral("tambrel") : QFileInfo(arguments.first()).fileName();
    text.replace(QStringLiteral("<executable_name>"), program);
    return text.toStdString();
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments, bool strict) {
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
    QCommandLineOption noWatch(QStringLiteral("no-port-watch"),
                               QStringLiteral("Does not watch for ports that come and go."));
    noWatch.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, list, output, noWatch});

    CommandLine result;
    const bool parsed = parser.parse(arguments);
    if (!parsed && strict) {
        result.exitCode = 1;
        result.message = parser.errorText().toStdString() + "\n\n" + HelpText(parser, arguments);
        return result;
    }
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
    if (strict && !parser.positionalArguments().isEmpty()) {
        result.exitCode = 1;
        result.message = "Unexpected argument '" + parser.positionalArguments().first().toStdString() + "'.\n\n" +
                         HelpText(parser, arguments);
        return result;
    }
    result.listOutputs = parser.isSet(list);
    if (parser.isSet(output)) result.output = parser.value(output).toStdString();
    result.watchPorts = !parser.isSet(noWatch);
    return result;
}

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace tambrel
