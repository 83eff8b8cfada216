#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace tambrel {

// A message of the panel that stays up beside it: the user may be playing, and the sequencer goes
// on behind it. Its text is shown as it stands (a path is never read as markup); it goes when
// closed, and closing the panel still ends the application while it is up.
QMessageBox* ShowPanelMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent = nullptr);

// Where the patch memories are kept, in a message whose path can be selected and copied.
QMessageBox* ShowBankFile(const QString& path, QWidget* parent = nullptr);

} // namespace tambrel
