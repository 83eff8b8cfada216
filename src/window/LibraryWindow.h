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
    // The banks opened last, the latest first.
    using RecentBanks = std::function<std::vector<std::string>()>;

    LibraryWindow(PanelWindow& window, PatchLibrary& library, SoundDesign& design, BankChosen bankChosen = {},
                  RecentBanks recentBanks = {});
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
    void chooseBank(const char* name, const QString& caption, QFileDialog::AcceptMode mode,
                    bool (LibraryWindow::*picked)(const QString&));
    void nameMemory(int index);
    void chooseFile(const char* name, const QString& caption, const QStringList& filters, QFileDialog::AcceptMode mode,
                    const QString& suggested, std::function<void(const QString&)> picked);
    QString tipOf(QObject* button) const;
    bool dropsPatch(QEvent* event, QString* path) const;

    PanelWindow& window_;
    PatchLibrary& library_;
    SoundDesign& design_;
    BankChosen bankChosen_;
    RecentBanks recentBanks_;
    QAction exportAction_;
    QAction importAction_;
    QAction memoriesAction_;
    QPointer<QWidget> dialog_;
    // Made when first opened: until then it costs nothing.
    std::unique_ptr<MemoriesWindow> memories_;
    QWidget* currentMark_;
    ViewConnection watch_;
    // What the memory buttons show now, so that a change of the panel alone redraws nothing.
    int markedMemory_ = -1;
    std::array<std::string, kSlotCount> spokenNames_;
};

} // namespace tambrel
