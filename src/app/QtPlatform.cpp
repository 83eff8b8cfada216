#include "app/QtPlatform.h"

#include "app/BankLocation.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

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

std::string QtPlatform::ApplicationFolder() const {
    return BankFolder(QCoreApplication::applicationDirPath(), QStringLiteral(TAMBREL_INSTALL_BIN_FOLDER)).toStdString();
}

void QtPlatform::Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void QtPlatform::ReportProblem(const std::string& message) {
    // Not modal: the user may be playing, and the sequencer goes on behind it.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tambrel controller"),
                                QString::fromStdString(message), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace tambrel
