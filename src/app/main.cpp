#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/BankChoice.h"
#include "app/ClockSettings.h"
#include "app/CommandLine.h"
#include "app/InputControl.h"
#include "app/InputSettings.h"
#include "app/InputWake.h"
#include "app/KeySettings.h"
#include "app/OutputControl.h"
#include "app/QtPlatform.h"
#include "app/SessionKeeper.h"
#include "app/Settings.h"
#include "app/Tambrel.h"
#include "design/Caption.h"
#include "midi/ClockQueue.h"
#include "midi/InputPort.h"
#include "midi/InputQueue.h"
#include "midi/InputReceiver.h"
#include "midi/MonitorTap.h"
#include "midi/OutputPort.h"
#include "midi/PortNames.h"
#include "midi/PortWatch.h"
#include "midi/RtMidiInput.h"
#include "midi/RtMidiLister.h"
#include "midi/RtMidiPort.h"
#include "performance/MidiClockFollower.h"
#include "performance/TransportFollower.h"
#include "sound/ControllerMap.h"
#include "sound/MessageMeaning.h"
#include "window/DesignActions.h"
#include "window/DormantAccessibility.h"
#include "window/InputActions.h"
#include "window/KeyboardView.h"
#include "window/LibraryWindow.h"
#include "window/Messages.h"
#include "window/MonitorWindow.h"
#include "window/NoteOffsetField.h"
#include "window/PanelClock.h"
#include "window/PanelMenu.h"
#include "window/PanelSize.h"
#include "window/PanelWindow.h"
#include "window/SequencerView.h"

namespace {

constexpr const char* kClientName = "Tambrel controller";
// The watches list JACK's ports through the output's client while it has one, else through a
// client of their own.
constexpr const char* kWatchClientName = "Tambrel controller watch";
constexpr const char* kInputWatchClientName = "Tambrel controller input watch";
// Often enough that the caption tells of a vanished port within about two seconds.
constexpr std::chrono::milliseconds kWatchInterval{1000};

// The panel's own ports (and other panels') are never sources of its input.
bool IsOwnPort(std::string_view listed) { return tambrel::IsPanelsPort(listed, kClientName); }

int Leave(const tambrel::CommandLine& commandLine) {
    std::fputs(commandLine.message.c_str(), *commandLine.exitCode == 0 ? stdout : stderr);
    return *commandLine.exitCode;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tambrel;
#ifdef __GLIBC__
    // The panel's threads (the MIDI system's, the watches, the session's writer, the toolkit's
    // painters) allocate little and seldom, and the JACK callback never: one pool of memory for all
    // of them, rather than one each that holds its pages for good.
    mallopt(M_ARENA_MAX, 1);
#endif
    RtMidiLister::QuietenMidiLibraries();
    // The whole command line is read before the toolkit starts: help, version, the port list and
    // a usage error need no window system.
    // Started as usual, with nothing asked: the defaults, without the parser's code.
    const CommandLine early = argc > 1 ? ParseCommandLine(ArgumentsOf(argc, argv)) : CommandLine{};
    if (early.exitCode) return Leave(early);
    if (early.patchCommand) return RunPatchCommandOnBankInUse(*early.patchCommand, argc, argv);
    if (early.listOutputs || early.listInputs) {
        RtMidiPort port(kClientName);
        const bool both = early.listOutputs && early.listInputs;
        if (early.listOutputs)
            std::fputs(((both ? "MIDI output:\n" : "") + PortListText(port.listPorts())).c_str(), stdout);
        if (early.listInputs) {
            InputQueue queue;
            InputReceiver receiver(queue);
            RtMidiInput sources(kClientName, port.jackClient(), receiver);
            InputPort input(sources, &IsOwnPort);
            std::fputs(((both ? "MIDI input:\n" : "") + PortListText(input.ports())).c_str(), stdout);
        }
        return 0;
    }

    // Connecting to the MIDI system is most of the start: it runs while the toolkit starts and
    // the window is built, and the load's MidiOpen takes up its result before anything is sent.
    const auto started = std::chrono::steady_clock::now();
    RtMidiPort midiSystems(kClientName);
    MonitorTap tap;
    OutputPort port(midiSystems, &tap);
    port.choose(early.output ? OutputChoice::FromText(*early.output) : RememberedOutput());
    port.ignorePorts(&IsOwnPort);
    port.openAhead(Tambrel::kOutputDevice);
    // The input shares the output's JACK client; what it receives is handed to the window's thread.
    InputQueue inputQueue;
    // The input's timing messages, for the sequencer when it follows the MIDI clock; made before
    // the input, whose thread hands them over, and gone after it.
    ClockQueue clockQueue;
    InputReceiver inputReceiver(inputQueue);
    inputReceiver.setClockListener(&clockQueue);
    RtMidiInput inputSystems(kClientName, midiSystems.jackClient(), inputReceiver);
    InputPort inputPort(inputSystems, &IsOwnPort);
    inputPort.choose(early.input ? OutputChoice::FromText(*early.input) : RememberedInput());

    // The window repaints small parts of itself often: a step's label and keys, many times a second
    // while the sequencer runs. Through the X server's shared memory, each such repaint first waits
    // for the server to answer that it has read the last one from there, a round trip that wakes
    // the window's thread and the X connection's once more a step; sent along with its pixels, a
    // few kilobytes, it waits for nothing. A user who set the toolkit's choice keeps it.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    // The size chosen last, as far as the screen has room for it.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().size()
                                                          : QSize(kClientWidthTwips, kClientHeightTwips);
    const int size = FittingPanelSize(KnownPanelSize(RememberedPanelSize()),
                                      ToPixels({0, 0, kClientWidthTwips, kClientHeightTwips}).size(), screen);
    ApplyPanelLook(size);
    QtPlatform platform;
    KeepAccessibilityDormant();
    Tambrel tambrel(port, platform);
    PanelWindow window(tambrel.panel, [&](std::string_view control) { return SentValueOf(tambrel.panel, control); });
    DesignActions design(
        window, tambrel.design, [&] { return port.state(); }, &RememberedSetting, &RememberSetting);
    port.setObserver([&] { design.refreshCaption(); });
    OutputControl output(port, tambrel.panel, tambrel.midi, &RememberOutput);

    UseBankInUse(tambrel.memory, platform);
    const std::string sessionPath = SessionPath();
    const auto lastSession = ReadSessionFile(sessionPath);
    tambrel.Form_Load();

    InputControl input(tambrel, inputPort, inputQueue);
    TakeRememberedRouting(input);
    input.SettingsChanged = [&] { RememberRouting(input.routing()); };
    input.PortChosen = &RememberInput;
    input.start();
    InputWake inputWake(inputQueue, [&] { return input.received(); });
    // Watches the sources only once an input is chosen: until then the input costs nothing.
    PortWatch inputWatch(
        [&midiSystems] {
            auto lister =
                std::make_shared<RtMidiLister>(kInputWatchClientName, ListedPorts::Sources, midiSystems.jackClient());
            return [lister] { return lister->list(); };
        },
        kWatchInterval,
        [&window, &input](const PortLists& lists) {
            QMetaObject::invokeMethod(
                &window, [&input, lists] { input.portsChanged(lists); }, Qt::QueuedConnection);
        });
    // The watch reports only changes of the lists: a source that is listed but would not open, or
    // whose server came back between two looks, is tried again now and then while it is waited for.
    QTimer inputRetry;
    inputRetry.setInterval(kWatchInterval);
    QObject::connect(&inputRetry, &QTimer::timeout, &window, [&] {
        if (inputPort.state().status == InputStatus::Waiting || !inputSystems.sourceAlive()) input.rescan();
    });
    auto watchInputs = [&] {
        if (!early.watchPorts || !inputPort.chosen()) return;
        inputWatch.start(inputPort.ports());
        inputRetry.start();
    };
    watchInputs();
    InputActions inputActions(window, input.routing(),
                              {
                                  .ports = [&] { return inputPort.ports(); },
                                  .current = [&] { return inputPort.current(); },
                                  .state = [&] { return inputPort.state(); },
                                  .choose =
                                      [&](const PortRef& p) {
                                          input.choose(p);
                                          watchInputs();
                                      },
                                  .chooseNone = [&] { input.chooseNone(); },
                                  .rescan = [&] { input.rescan(); },
                                  .learn = [&](const std::string& control) { input.learn(control); },
                                  .cancelLearn = [&] { input.cancelLearn(); },
                                  .forget = [&](const std::string& control) { input.forget(control); },
                                  .setControllersJump = [&](bool jump) { input.setControllersJump(jump); },
                                  .setProgramChangeRecalls = [&](bool on) { input.setProgramChangeRecalls(on); },
                              });
    inputActions.install();
    design.setCaptionTail([&] { return InputStateText(inputPort.state()) + LearningText(input.routing().learning()); });
    input.OnChange = [&] { design.refreshCaption(); };
    // Esc ends a control's wait for its controller; otherwise it is Panic.
    auto panic = [&] {
        if (input.learning())
            input.cancelLearn();
        else
            output.panic();
    };
    if (lastSession) tambrel.design.OfferLastSession(*lastSession);
    SessionKeeper session(tambrel, platform, sessionPath, lastSession);
    KeyboardView keys(window, tambrel.panel, tambrel.keyboard, RememberedComputerKeysPlay(), &RememberComputerKeysPlay);
    // The clocks the sequencer can follow: the JACK transport through the panel's JACK client.
    TransportFollower transport([&] { return midiSystems.transport(); },
                                {[&](bool hold) { midiSystems.holdTransportStarts(hold); },
                                 [&](std::uint32_t epoch) { midiSystems.readyToStart(epoch); }});
    // The MIDI clock from the input: each timing message reaches the window's thread at once. On
    // JACK the next step is planned ahead and the JACK client plays it at its clock's frame;
    // elsewhere a step whose clock came goes out then.
    MidiClockFollower midiClock;
    midiClock.planInto(midiSystems.clockSteps());
    const auto takeClocks = [&] {
        while (const auto message = clockQueue.take())
            midiClock.received(*message);
        tambrel.sequencer.FollowNow();
    };
    // Where the system gives no handle to wake on, a look every few milliseconds.
    std::unique_ptr<QSocketNotifier> clockWake;
    QTimer clockLook;
    if (clockQueue.wakeHandle() >= 0) {
        clockWake = std::make_unique<QSocketNotifier>(clockQueue.wakeHandle(), QSocketNotifier::Read);
        QObject::connect(clockWake.get(), &QSocketNotifier::activated, &window, takeClocks);
    } else {
        QObject::connect(&clockLook, &QTimer::timeout, &window, takeClocks);
        clockLook.start(2);
    }
    const auto chooseClock = [&](ClockSource source) {
        FollowedClock* clocks[] = {nullptr, &transport, &midiClock};
        tambrel.sequencer.followClock(source, clocks[static_cast<int>(source)]);
    };
    tambrel.sequencer.setStepsPerBeat(RememberedStepsPerBeat());
    chooseClock(early.clock.value_or(RememberedClock()));
    SequencerView sequencerView(window, tambrel.sequencer, chooseClock, &RememberClock);
    NoteOffsetField noteOffset(window);
    PanelSize panelSize(window, size, &RememberPanelSize);
    LibraryWindow library(window, tambrel.library, tambrel.design, &RememberBank,
                          {&RecentBanks, &RememberedPatchFolder, &RememberPatchFolder});

    // Made when first opened: until then the monitor costs nothing but the tap.
    std::unique_ptr<MonitorWindow> monitor;
    PanelMenu menu(window,
                   {
                       .ports = [&] { return port.ports(); },
                       .current = [&] { return port.current(); },
                       .choosePort = [&](const PortRef& p) { output.choose(p); },
                       .rescan = [&] { output.rescan(); },
                       .panic = panic,
                       .showMonitor =
                           [&] {
                               if (!monitor)
                                   monitor = std::make_unique<MonitorWindow>(tap, &MessageMeaning, started, &window);
                               monitor->setPanic(panic);
                               monitor->open(window);
                           },
                       .more =
                           [&](QMenu& more) {
                               keys.fillMenu(more);
                               sequencerView.fillMenu(more);
                               panelSize.fillMenu(more);
                               QObject::connect(
                                   more.addAction(QStringLiteral("Bank file")), &QAction::triggered, &window,
                                   [&] { ShowBankFile(QString::fromStdString(tambrel.memory.BankPath()), &window); });
                               library.fillMemories(more);
                               library.fill(more);
                           },
                       .design = [&](QMenu& entries, const QPoint& at) { design.fill(entries, at); },
                       .inputs = [&](QMenu& inputs) { inputActions.fill(inputs); },
                   });
    menu.install();
    design.install();

    window.show();
    window.widget("kEnde")->setFocus();
    PanelClock clock(tambrel.panel.timer());
    clock.start();

    // Declared last: its thread ends before anything it reports to goes away.
    PortWatch watch(
        [&midiSystems] {
            auto lister =
                std::make_shared<RtMidiLister>(kWatchClientName, ListedPorts::Destinations, midiSystems.jackClient());
            return [lister] { return lister->list(); };
        },
        kWatchInterval,
        [&window, &output](const PortLists& lists) {
            QMetaObject::invokeMethod(
                &window, [&output, lists] { output.portsChanged(lists); }, Qt::QueuedConnection);
        },
        [&port] { return port.retrying(); });
    if (early.watchPorts) watch.start(port.ports());
    return QApplication::exec();
}
