// The floor for the panel's start-up: a bare Qt window of the panel's size with a MIDI output,
// as small as a program with the same toolkit and MIDI library can be. It connects to the MIDI
// system first (the usual one, then JACK, as the panel does) and then shows its window. With
// --text it shows a line of text too: what drawing any text costs (fonts, shaping).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <rtmidi/RtMidi.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<RtMidiOut> OpenDeviceOne() {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<RtMidi::Api> apis;
    for (auto api : compiled)
        if (api != RtMidi::UNIX_JACK && api != RtMidi::RTMIDI_DUMMY) apis.push_back(api);
    for (auto api : compiled)
        if (api == RtMidi::UNIX_JACK) apis.push_back(api);
    for (auto api : apis) {
        try {
            auto out = std::make_unique<RtMidiOut>(api, "Bare window");
            out->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {}, nullptr);
            if (out->getPortCount() < 2) continue;
            out->openPort(1, "out");
            return out;
        } catch (const RtMidiError&) {
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto out = OpenDeviceOne();
    QWidget window;
    window.setWindowTitle("Bare window");
    window.setFixedSize(745, 446);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--text"))
        (new QLabel(QStringLiteral("Oscillator #1 VCA Envelope"), &window))->move(8, 8);
    window.show();
    return QApplication::exec();
}
