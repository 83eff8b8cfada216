#pragma once

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/SoundDesign.h"
#include "library/PatchLibrary.h"
#include "window/MemoriesWindow.h"

namespace tambrel {

class MemoryButtons;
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
    // What the user's settings keep for the library beyond the bank in use.
    struct Remembered {
        // The banks opened last, the latest first.
        std::function<std::vector<std::string>()> recentBanks;
        // The folder of the patch file opened or saved last; empty when none was.
        std::function<QString()> patchFolder;
        std::function<void(const QString& folder)> rememberPatchFolder;
    };

    LibraryWindow(PanelWindow& window, PatchLibrary& library, SoundDesign& design, BankChosen bankChosen = {},
                  Remembered remembered = {});
    ~LibraryWindow() override;

    // The library's entries of the panel's context menu.
    void fill(QMenu& menu);
    // "Memories..." (Ctrl+L), for the panel's context menu.
    void fillMemories(QMenu& menu);
    // Opens the memories window beside the panel.
    void showMemories();
    // The memories window, once it was opened (for tests).
    MemoriesWindow* memories() const { return memories_.get(); }

    // What the dialogs do with the file the user picked; false when it was refused (and told).
    bool importPatch(const QString& path);
    bool exportPatch(const QString& path);
    bool openBank(const QString& path);
    bool saveBankAs(const QString& path);
    bool newBank(const QString& path);

    // The dialog that is up, if any (for tests).
    QWidget* dialog() const { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchMemoryButtons();
    // The memory buttons' names for assistive technology ("Recall 7, Fat bass") and the mark on
    // the Recall button of the memory the panel came from.
    void refreshMemoryButtons();
    // A bank dialog, over `over` (the panel, or the memories window that asked).
    void chooseBank(const char* name, const QString& caption, QFileDialog::AcceptMode mode,
                    bool (LibraryWindow::*picked)(const QString&), QWidget* over = nullptr);
    // The patch file dialogs start where the last patch file was.
    QString patchFolder() const;
    void patchFileUsed(const QString& path);
    void nameMemory(int index);
    struct FileChoice {
        const char* name;
        QString caption;
        QStringList filters;
        QFileDialog::AcceptMode mode;
        QString folder;
        QString suggested = {};
        QWidget* over = nullptr; // the panel unless said
    };
    void chooseFile(const FileChoice& choice, std::function<void(const QString&)> picked);
    QString tipOf(const MemoryButtons& buttons, int slot) const;
    bool dropsPatch(QEvent* event, QString* path) const;

    PanelWindow& window_;
    PatchLibrary& library_;
    SoundDesign& design_;
    BankChosen bankChosen_;
    Remembered remembered_;
    QString patchFolder_; // this run's, once a patch file was used
    QAction exportAction_;
    QAction importAction_;
    QAction memoriesAction_;
    QPointer<QWidget> dialog_;
    // Made when first opened: until then it costs nothing.
    std::unique_ptr<MemoriesWindow> memories_;
    ViewConnection watch_;
    // What the memory buttons show now, so that a change of the panel alone redraws nothing.
    int markedMemory_ = -1;
    std::array<std::string, kSlotCount> spokenNames_;
};

} // namespace tambrel
