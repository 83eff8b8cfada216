#include "app/QtPlatform.h"

#include <QApplication>
#include <QCursor>

#include <chrono>
#include <thread>

namespace tambrel {

void QtPlatform::LetPendingEventsRun() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtPlatform::SetBusyPointer(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void QtPlatform::EndApplication() { QCoreApplication::exit(0); }

std::string QtPlatform::ApplicationFolder() const { return QCoreApplication::applicationDirPath().toStdString(); }

void QtPlatform::Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

} // namespace tambrel
