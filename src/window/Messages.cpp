/*
 * Puts up a message box that doesn't block its caller and returns it already shown; the bank file
 * message goes through the same function and then adds its name and selectable text. A box deletes
 * itself on closing, so a kept plain pointer dangles afterwards.
 */
#include "window/Messages.h"

namespace tambrel {

QMessageBox* ShowPanelMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent) {
    auto* box = new QMessageBox(icon, QStringLiteral("Tambrel controller"), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    box->show();
    return box;
}

QMessageBox* ShowBankFile(const QString& path, QWidget* parent) {
    QMessageBox* box =
        ShowPanelMessage(QMessageBox::Information, QStringLiteral("The patch memories are kept in\n") + path, parent);
    box->setObjectName(QStringLiteral("BankFile"));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return box;
}

} // namespace tambrel
