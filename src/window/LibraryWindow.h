#pragma once

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "design/SoundDesign.h"
#include "library/PatchLibrary.h"

namespace tambrel {

class PanelWindow;

// The window's side of the patch library: "Name memory N..." on the Store and Recall buttons and
// in the panel's menu, the names in the buttons' tips ("Recall 7: Fat bass"), patch files
// exported and imported (Ctrl+E, Ctrl+I, or a patch file dropped on the window), and banks opened
// or saved under another name. Its dialogs are the toolkit's own, so they behave the same under
// every desktop; they start in the bank's folder and stay beside the panel, which goes on working.
class LibraryWindow final : public QObject {
public:
    // Told the path of every bank the user switches to, to remember it for the next start.
    using BankChosen = std::function<void(const std::string& path)>;

    LibraryWindow(PanelWindow& window, PatchLibrary& library, SoundDesign& design, BankChosen bankChosen = {});

    // The library's entries of the panel's context menu.
    void fill(QMenu& menu);

    // What the dialogs do with the file the user picked; false when it was refused (and told).
    bool importPatch(const QString& path);
    bool exportPatch(const QString& path);
    bool openBank(const QString& path);
    bool saveBankAs(const QString& path);

    // The dialog that is up, if any (for tests).
    QWidget* dialog() const { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchMemoryButtons();
    void nameMemory(int index);
    void chooseFile(const char* name, const QString& caption, const QStringList& filters, QFileDialog::AcceptMode mode,
                    const QString& suggested, std::function<void(const QString&)> picked);
    QString tipOf(QObject* button) const;
    bool dropsPatch(QEvent* event, QString* path) const;

    PanelWindow& window_;
    PatchLibrary& library_;
    SoundDesign& design_;
    BankChosen bankChosen_;
    QAction exportAction_;
    QAction importAction_;
    QPointer<QWidget> dialog_;
};

} // namespace tambrel
