// The memories window and the memory buttons: a view of the library's memories that renames,
// swaps and copies them in place, each one undo step; the marked Recall button; new and recent banks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "library/MemoryNames.h"
#include "library/PatchFile.h"
#include "memory/PatchRanges.h"
#include "support/MemoryButtonHandle.h"
#include "support/Rig.h"
#include "window/LibraryWindow.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

// Drives the memories window through its model, view and buttons, and checks what comes of it in
// the model's cells, in the bank and names files on disk, in the panel's origin memory and in the
// undo label. The fixture gives each test the same start: memory 4 is named, stored and current,
// and the memories window is open. Tests that undo their edits compare the files with that start,
// so a change to the set-up also changes what they expect.
QString Q(const std::string& s) { return QString::fromStdString(s); }

class MemoriesWindowTest : public ::testing::Test {
protected:
    // The store at the end of the panel's part makes memory 4 the origin, which the tests take as
    // given. A failed ASSERT here keeps the test's body from running, so the tests use
    // library.memories() without a null check of their own.
    void SetUp() override {
        rig.tambrel.Form_Load();
        ASSERT_EQ(rig.tambrel.library.SetName(4, "Fat bass"), std::nullopt);
        rig.panel.slider("sCutoff").setValue(4000);
        rig.panel.buttonArray("kMemStore").userClick(4);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        library.showMemories();
        ASSERT_NE(library.memories(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(library.memories()));
    }
    // Runs while the members are still alive, so the memories window and open dialogs close before
    // what they show is destroyed. The panel window is left to its own destructor.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window) w->close();
    }
    MemoryListModel& model() { return library.memories()->model(); }
    // The row is the memory's number. A cell without data also reads as an empty string, so ""
    // cannot tell the two apart.
    QString cell(int memory, int column) { return model().index(memory, column).data().toString(); }
    // Reads the names file itself, so it proves that a name was written and not only held in the
    // model. Each named memory has one line: its number, a tab, the name and a line feed.
    std::string names() {
        const Bytes b = ReadBytes(NamesPathOf(rig.folder.bank()));
        return std::string(b.begin(), b.end());
    }

    // The order matters: the window refers to the rig, and the library window to both and to the
    // recent list. Members are destroyed in reverse, so each goes before what it uses.
    Rig rig;
    PanelWindow window{rig.panel};
    // A path with no file behind it, for the recent banks' menu to leave out.
    std::vector<std::string> recent{"/no/such/bank.TBR"};
    LibraryWindow library{window,
                          rig.tambrel.library,
                          rig.tambrel.design,
                          [this](const std::string& p) { recent.insert(recent.begin(), p); },
                          {[this] { return recent; }, {}, {}}};
};

TEST_F(MemoriesWindowTest, ShowsEachMemoryWithItsNameTheCurrentOneAndTheBlankOnes) {
    EXPECT_EQ(model().rowCount(), kSlotCount);
    EXPECT_EQ(cell(4, MemoryListModel::Number), "4");
    EXPECT_EQ(cell(4, MemoryListModel::Name), "Fat bass");
    EXPECT_EQ(cell(4, MemoryListModel::Patch), "");
    EXPECT_EQ(cell(5, MemoryListModel::Patch), "blank");
    EXPECT_TRUE(model().index(4, 0).data(Qt::FontRole).value<QFont>().bold()) << "the memory the panel came from";
    EXPECT_FALSE(model().index(5, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model().index(4, 0).data(Qt::AccessibleTextRole).toString(),
              "Memory 4, Fat bass, current: the panel came from it");
    EXPECT_EQ(library.memories()->windowTitle(), "Memories - Default.TBR");

    // Enter recalls as the memory's Recall button does.
    auto& view = library.memories()->view();
    view.setCurrentIndex(model().index(5, 1));
    // Empties the messages sent so far, so that the count below is of this recall alone.
    rig.take();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(rig.tambrel.design.Origin(), 5);
    EXPECT_EQ(rig.take().size() >= 32, true) << "the whole patch after the changed controls";
    EXPECT_TRUE(model().index(5, 0).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(MemoriesWindowTest, F2RenamesInPlaceWithAFieldOfAtMost32CharactersAsOneUndoStep) {
    auto& view = library.memories()->view();
    // The current cell is the number, not the name: F2 must open the name's field from there too.
    view.setCurrentIndex(model().index(7, MemoryListModel::Number));
    QTest::keyClick(&view, Qt::Key_F2);
    auto* field = view.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    // Of the 40 keys the first 32 are taken and the last 8 dropped.
    QTest::keyClicks(field, QString(40, 'x'));
    EXPECT_EQ(field->text(), QString(32, 'x')) << "the field takes no more";
    // "Bell ♪ " is 7 characters and 25 more make 32. The note takes 3 bytes in UTF-8, hence 34
    // bytes: the limit must count characters, or this name would be refused.
    field->setText(QString::fromUtf8("Bell ♪ ") + QString(25, 'y')); // 32 characters, 34 bytes
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents(); // the field's name is taken once it has done with the key
    EXPECT_EQ(rig.tambrel.library.NameOf(7), "Bell ♪ " + std::string(25, 'y'));
    EXPECT_EQ(rig.tambrel.design.UndoLabel(), "Name memory 7");

    // Set from outside the field, a name that cannot be one is told and changes nothing.
    EXPECT_FALSE(model().setData(model().index(7, MemoryListModel::Name), QString(33, 'z'), Qt::EditRole));
    EXPECT_EQ(rig.tambrel.library.NameOf(7), "Bell ♪ " + std::string(25, 'y'));
    // A single Undo takes back the rename made in the field, so the refused name above cannot have
    // left a step of its own.
    rig.tambrel.design.Undo();
    EXPECT_EQ(names(), "4\tFat bass\n");
    EXPECT_EQ(cell(7, MemoryListModel::Name), "");
}

TEST_F(MemoriesWindowTest, DraggingOntoAnotherMemorySwapsThemAndWithCopyCopiesEachOneStep) {
    // Row and column -1 with a valid parent index is Qt's way to say "on this item" and not
    // between rows. The drag starts in column 0 and ends in column 1, so the whole row has to
    // count as the memory. The caller owns what mimeData returns.
    auto drop = [&](int from, int to, Qt::DropAction action) {
        std::unique_ptr<QMimeData> data(model().mimeData({model().index(from, 0)}));
        EXPECT_TRUE(model().canDropMimeData(data.get(), action, -1, -1, model().index(to, 1)));
        EXPECT_TRUE(model().dropMimeData(data.get(), action, -1, -1, model().index(to, 1)));
    };
    // A copy taken before the swap, to find the same record again in the bank file at 2 and, after
    // the undos, at 4.
    const PatchRecord fat = rig.tambrel.memory.memory()(4);
    drop(4, 2, Qt::MoveAction);
    EXPECT_EQ(cell(2, MemoryListModel::Name), "Fat bass");
    EXPECT_EQ(cell(4, MemoryListModel::Patch), "blank");
    EXPECT_EQ(DecodeSlot(ReadBytes(rig.folder.bank()), 2), fat);
    EXPECT_EQ(rig.tambrel.design.Origin(), 2) << "the panel's memory goes with its patch";
    EXPECT_EQ(rig.tambrel.design.UndoLabel(), "Swap memories 4 and 2");
    drop(2, 9, Qt::CopyAction);
    EXPECT_EQ(cell(9, MemoryListModel::Name), "Fat bass");
    EXPECT_EQ(cell(2, MemoryListModel::Name), "Fat bass");
    EXPECT_EQ(rig.tambrel.design.UndoLabel(), "Copy memory 2 to 9");
    // After a move, an item view may blank the dragged cells through setItemData. The model has to
    // refuse, or the memory swapped into the source would lose its name.
    EXPECT_FALSE(model().setItemData(model().index(2, 1), {{Qt::EditRole, QVariant()}})) << "a drag clears nothing";

    // A patch file dropped on a memory goes into it.
    Patch patch{AsThePanelHoldsIt(PatchRecord{}), "From a file"};
    patch.record[PatchFieldOf("sVolume")] = 99;
    const std::string file = rig.folder.path() + "/p.tbpatch";
    ASSERT_EQ(WritePatchFile(file, patch), std::nullopt);
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(Q(file))});
    EXPECT_TRUE(model().dropMimeData(&urls, Qt::CopyAction, -1, -1, model().index(12, 0)));
    // The name comes from inside the patch file, not from the file's own name, "p".
    EXPECT_EQ(cell(12, MemoryListModel::Name), "From a file");

    // Three steps are taken back, last first: the dropped file, the copy to 9, then the swap of 4
    // and 2.
    for (int i = 0; i < 3; ++i)
        rig.tambrel.design.Undo();
    EXPECT_EQ(names(), "4\tFat bass\n");
    EXPECT_EQ(DecodeSlot(ReadBytes(rig.folder.bank()), 4), fat);
    EXPECT_EQ(rig.tambrel.design.Origin(), 4);
}

TEST_F(MemoriesWindowTest, TheRecallButtonOfTheCurrentMemoryIsMarkedAndTheButtonsSayTheNames) {
    const MemoryButtonHandle recall4 = MemoryButtonOf(window, "kMemLoad(4)");
    EXPECT_EQ(recall4.accessibleName(), "Recall 4, Fat bass");
    EXPECT_EQ(MemoryButtonOf(window, "kMemStore(4)").accessibleName(), "Store 4, Fat bass");
    EXPECT_EQ(MemoryButtonOf(window, "kMemLoad(5)").accessibleName(), "Recall 5");
    EXPECT_EQ(recall4.accessibleDescription(), "Current memory: the panel came from it");
    const MemoryButtons* buttons = window.memoryButtons();
    EXPECT_EQ(buttons->marked(), recall4.slot);
    EXPECT_TRUE(recall4.rect().contains(buttons->markRect()));

    // The handle for Recall 4 is kept across the recall: its description is asked for anew and
    // must now be empty, as only one button is marked.
    rig.panel.buttonArray("kMemLoad").userClick(12);
    EXPECT_EQ(recall4.accessibleDescription(), "");
    const MemoryButtonHandle recall12 = MemoryButtonOf(window, "kMemLoad(12)");
    EXPECT_EQ(recall12.accessibleDescription(), "Current memory: the panel came from it");
    EXPECT_TRUE(recall12.rect().contains(buttons->markRect()));
    EXPECT_EQ(MemoryButtonOf(window, "kMemStore(12)").accessibleDescription(), "");
    rig.tambrel.design.NameMemory(12, "Pad");
    EXPECT_EQ(MemoryButtonOf(window, "kMemStore(12)").accessibleName(), "Store 12, Pad");
    EXPECT_EQ(recall12.accessibleName(), "Recall 12, Pad");
}

TEST_F(MemoriesWindowTest, NewBankMakesBlankMemoriesAndTheRecentBanksThatAreThereOpen) {
    TempFolder other;
    const QString made = Q(other.path()) + "/Live.TBR";
    library.memories()->findChild<QPushButton*>("NewBank")->click();
    auto* dialog = library.dialog() ? qobject_cast<QFileDialog*>(library.dialog()) : nullptr;
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(made);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own accept still runs.
    static_cast<QDialog*>(dialog)->accept();
    // A blank bank is a file of full length with every byte zero.
    EXPECT_EQ(ReadBytes(made.toStdString()), Bytes(kBankBytes, 0));
    EXPECT_EQ(rig.tambrel.library.BankPath(), made.toStdString());
    EXPECT_EQ(library.memories()->windowTitle(), "Memories - Live.TBR");
    EXPECT_EQ(cell(4, MemoryListModel::Name), "");
    EXPECT_EQ(cell(4, MemoryListModel::Patch), "blank");
    EXPECT_EQ(recent.front(), made.toStdString());
    // Not over a file that is there.
    EXPECT_FALSE(library.newBank(made));
    EXPECT_EQ(rig.platform.problems.size(), 1u);

    // Recent: the bank that is gone is not offered; the own bank opens again.
    recent.push_back(rig.folder.bank());
    auto* menu = library.memories()->findChild<QToolButton*>("RecentBanks")->menu();
    // Stands in for opening the menu, without a popup. The list changed just above, so the menu
    // must be filled at this signal and not earlier.
    emit menu->aboutToShow();
    QStringList offered;
    for (QAction* a : menu->actions())
        offered << a->text();
    // The list holds the new bank, the missing one and the rig's own. With the middle one left
    // out, the own bank is action 1, which is triggered next.
    EXPECT_EQ(offered, (QStringList{made, Q(rig.folder.bank())}));
    menu->actions()[1]->trigger();
    EXPECT_EQ(rig.tambrel.library.BankPath(), rig.folder.bank());
    EXPECT_EQ(cell(4, MemoryListModel::Name), "Fat bass");
}

} // namespace
} // namespace tambrel::testing
