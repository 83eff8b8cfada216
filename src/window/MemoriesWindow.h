#pragma once

#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "design/SoundDesign.h"
#include "library/PatchLibrary.h"
#include "panel/Panel.h"
#include "window/MemoryListModel.h"

namespace tambrel {

// What the memories window offers for the banks, as the library's side of the window provides it.
struct BankActions {
    std::function<void()> newBank;
    std::function<void()> openBank;
    std::function<void()> saveBankAs;
    std::function<std::vector<std::string>()> recent; // the banks opened last, the latest first
    std::function<void(const std::string&)> openRecent;
};

// The list of memories: F2 renames the current one in place, dragging a memory onto another
// moves it there (a swap), with Ctrl copies it; a move never clears the memory it came from.
class MemoryListView final : public QTreeView {
public:
    using QTreeView::QTreeView;
    // While a name is edited in place.
    bool editing() const { return state() == EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

// "Memories...": a window beside the panel with the 21 memories of the bank in use, their numbers
// and names, the one the panel came from marked, and the blank ones. Enter or a double-click
// recalls a memory as its Recall button does. Its title names the bank file; its buttons make a
// new bank, open one (also one of the five opened last) or save the bank under another name.
class MemoriesWindow final : public QWidget {
public:
    MemoriesWindow(Panel& panel, PatchLibrary& library, SoundDesign& design, BankActions actions,
                   QWidget* parent = nullptr);

    // Shows the window and brings it to the front; the first time beside `panel`.
    void open(const QWidget& panel);

    MemoryListModel& model() { return model_; }
    MemoryListView& view() { return *view_; }

    static constexpr int kGapToPanel = 8;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The memories, the title and the current row, as the library holds them now.
    void refresh();
    void fillRecent();

    Panel& panel_;
    PatchLibrary& library_;
    SoundDesign& design_;
    BankActions actions_;
    MemoryListModel model_;
    MemoryListView* view_;
    QToolButton* recent_;
    ViewConnection watch_;
    bool placed_ = false;
};

} // namespace tambrel
