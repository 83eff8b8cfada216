// The floor for the panel's start-up: a bare Qt window of the panel's size with a MIDI output,
// as small as a program with the same toolkit and MIDI library can be. It connects to the MIDI
// system first (the usual one, then JACK, as the panel does) and then shows its window. With
// --text it shows a line of text too: what drawing any text costs (fonts, shaping). With --steps MS
// a small label counts 1 to 8 over and over, a number every MS milliseconds: what the toolkit
// and the X server take for the least a sequencer's step shows, one small repaint.
#include <QApplication>
#include <QLabel>
#include <QTimer>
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
    const QString option = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (option == QLatin1String("--text"))
        (new QLabel(QStringLiteral("Oscillator #1 VCA Envelope"), &window))->move(8, 8);
    QTimer steps;
    if (option == QLatin1String("--steps") && argc > 2) {
        auto* step = new QLabel(QStringLiteral("1"), &window);
        step->setGeometry(336, 304, 17, 17);
        step->setFixedSize(17, 17);
        step->setAutoFillBackground(true);
        steps.setTimerType(Qt::PreciseTimer);
        QObject::connect(&steps, &QTimer::timeout, step,
                         [step] { step->setText(QString::number(step->text().toInt() % 8 + 1)); });
        steps.start(QString::fromLocal8Bit(argv[2]).toInt());
    }
    window.show();
    return QApplication::exec();
}
