#include <QApplication>

#include "app/QtPlatform.h"
#include "app/Tambrel.h"
#include "midi/RtMidiPort.h"
#include "panel/qt/PanelClock.h"
#include "panel/qt/PanelWindow.h"
#include "sound/ControllerMap.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tambrel::ApplyPanelLook();

    tambrel::RtMidiPort port("Tambrel controller");
    tambrel::QtPlatform platform;
    tambrel::Tambrel tambrel(port, platform);
    tambrel::PanelWindow window(tambrel.panel,
                                [&](std::string_view control) { return tambrel::SentValueOf(tambrel.panel, control); });

    tambrel.Form_Load();
    window.show();
    window.widget("kEnde")->setFocus();
    tambrel::PanelClock clock(tambrel.panel.timer());
    clock.start();
    return QApplication::exec();
}
