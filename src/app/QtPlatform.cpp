#include "app/QtPlatform.h"

#include "app/BankLocation.h"
#include "platform/PreciseWait.h"
#include "window/Messages.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

void QtPlatform::EndApplication() {
    // At once, as the user asked: the event loop would first finish the handler that was letting
    // events run when "Ende" came (a sequencer step, a recall) and take further queued events.
    // The port is closed and the bank written by then.
    std::fflush(nullptr);
    std::_Exit(0);
}

std::string QtPlatform::ApplicationFolder() const {
    return BankFolder(QCoreApplication::applicationDirPath(), InstallBinFolder()).toStdString();
}

std::string QtPlatform::StarterBankFolder() const {
    const QString executableFolder = QCoreApplication::applicationDirPath();
    return tambrel::StarterBankFolder(executableFolder, BankFolder(executableFolder, InstallBinFolder())).toStdString();
}

void QtPlatform::Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::chrono::steady_clock::time_point QtPlatform::Now() const { return std::chrono::steady_clock::now(); }

void QtPlatform::SleepUntil(std::chrono::steady_clock::time_point deadline) { WaitUntilPrecisely(deadline); }

void QtPlatform::ReportProblem(const std::string& message) {
    ShowPanelMessage(QMessageBox::Warning, QString::fromStdString(message));
}

void QtPlatform::ReportProblemBeforeEnd(const std::string& message) {
    // Waits for the user: the application ends when it is closed.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tambrel controller"), QString::fromStdString(message),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace tambrel
