#include <QApplication>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/BankChoice.h"
#include "app/CommandLine.h"
#include "app/KeySettings.h"
#include "app/OutputControl.h"
#include "app/QtPlatform.h"
#include "app/SessionKeeper.h"
#include "app/Settings.h"
#include "app/Tambrel.h"
#include "midi/MonitorTap.h"
#include "midi/OutputPort.h"
#include "midi/PortWatch.h"
#include "midi/RtMidiLister.h"
#include "midi/RtMidiPort.h"
#include "sound/ControllerMap.h"
#include "sound/MessageMeaning.h"
#include "window/DesignActions.h"
#include "window/KeyboardView.h"
#include "window/LibraryWindow.h"
#include "window/Messages.h"
#include "window/MonitorWindow.h"
#include "window/NoteOffsetField.h"
#include "window/PanelClock.h"
#include "window/PanelMenu.h"
#include "window/PanelSize.h"
#include "window/PanelWindow.h"

namespace {

constexpr const char* kClientName = "Tambrel controller";
// The watch lists the ports through a client of its own.
constexpr const char* kWatchClientName = "Tambrel controller watch";
// Often enough that the caption tells of a vanished port within about two seconds.
constexpr std::chrono::milliseconds kWatchInterval{1000};

int Leave(const tambrel::CommandLine& commandLine) {
    std::fputs(commandLine.message.c_str(), *commandLine.exitCode == 0 ? stdout : stderr);
    return *commandLine.exitCode;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tambrel;
    RtMidiLister::QuietenMidiLibraries();
    // The whole command line is read before the toolkit starts: help, version, the port list and
    // a usage error need no window system.
    const CommandLine early = ParseCommandLine(ArgumentsOf(argc, argv));
    if (early.exitCode) return Leave(early);
    if (early.patchCommand) return RunPatchCommandOnBankInUse(*early.patchCommand, argc, argv);
    if (early.listOutputs) {
        RtMidiPort port(kClientName);
        std::fputs(PortListText(port.listPorts()).c_str(), stdout);
        return 0;
    }

    // Connecting to the MIDI system is most of the start: it runs while the toolkit starts and
    // the window is built, and the load's MidiOpen takes up its result before anything is sent.
    const auto started = std::chrono::steady_clock::now();
    RtMidiPort midiSystems(kClientName);
    MonitorTap tap;
    OutputPort port(midiSystems, &tap);
    port.choose(early.output ? OutputChoice::FromText(*early.output) : RememberedOutput());
    port.openAhead(Tambrel::kOutputDevice);

    QApplication app(argc, argv);
    // The size chosen last, as far as the screen has room for it.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().size()
                                                          : QSize(kClientWidthTwips, kClientHeightTwips);
    const int size = FittingPanelSize(KnownPanelSize(RememberedPanelSize()),
                                      ToPixels({0, 0, kClientWidthTwips, kClientHeightTwips}).size(), screen);
    ApplyPanelLook(size);
    QtPlatform platform;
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
    if (lastSession) tambrel.design.OfferLastSession(*lastSession);
    SessionKeeper session(tambrel, platform, sessionPath, lastSession);
    KeyboardView keys(window, tambrel.panel, tambrel.keyboard, RememberedComputerKeysPlay(), &RememberComputerKeysPlay);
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
                       .panic = [&] { output.panic(); },
                       .showMonitor =
                           [&] {
                               if (!monitor)
                                   monitor = std::make_unique<MonitorWindow>(tap, &MessageMeaning, started, &window);
                               monitor->setPanic([&] { output.panic(); });
                               monitor->open(window);
                           },
                       .more =
                           [&](QMenu& more) {
                               keys.fillMenu(more);
                               panelSize.fillMenu(more);
                               QObject::connect(
                                   more.addAction(QStringLiteral("Bank file")), &QAction::triggered, &window,
                                   [&] { ShowBankFile(QString::fromStdString(tambrel.memory.BankPath()), &window); });
                               library.fillMemories(more);
                               library.fill(more);
                           },
                       .design = [&](QMenu& entries, const QPoint& at) { design.fill(entries, at); },
                   });
    menu.install();
    design.install();

    window.show();
    window.widget("kEnde")->setFocus();
    PanelClock clock(tambrel.panel.timer());
    clock.start();

    // Declared last: its thread ends before anything it reports to goes away.
    PortWatch watch(
        [] {
            auto lister = std::make_shared<RtMidiLister>(kWatchClientName);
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
