// The patch library in the window: names in the memory buttons' tips and menus, the file dialogs,
// the shortcuts and a dropped patch file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include "app/SessionKeeper.h"
#include "library/MemoryNames.h"
#include "library/PatchFile.h"
#include "memory/PatchRanges.h"
#include "support/MemoryButtonHandle.h"
#include "support/Rig.h"
#include "window/LibraryWindow.h"
#include "window/PanelWindow.h"

namespace tambrel::testing {
namespace {

// Reads the string as UTF-8, which names such as "Fat bass ♪" need to survive the way into Qt.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Finds an open menu or dialog by its type and object name. Hidden widgets are passed over, so one
// that was closed but still exists does not count; the result is null when none is up.
template <typename W> W* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && w->objectName() == QLatin1String(name) && w->isVisible())
            return found;
    return nullptr;
}

// The members are built from top to bottom and destroyed in reverse: the window and the library
// refer to the rig, and the library's callback writes into `remembered`, so both must come before
// it.
class LibraryWindowTest : public ::testing::Test {
protected:
    // Shortcuts reach only the active window, hence the wait after activating it. The last step
    // discards the messages sent so far, so that a test sees only those it causes itself.
    void SetUp() override {
        rig.tambrel.Form_Load();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        rig.take();
    }
    // Closes what a test left open, while the fixture's window still exists, so that TopLevel
    // cannot find a leftover dialog in the next test.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window) w->close();
    }
    QString tipOf(const char* button) { return MemoryButtonOf(window, button).toolTip(); }
    // The file dialog `name` is up in the bank's folder with the toolkit's own widgets; picks `path`.
    void pick(const char* name, const QString& path) {
        auto* dialog = TopLevel<QFileDialog>(name);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // Holds only for dialogs that start in the rig's folder. A test that expects another
        // folder has to look at the dialog itself.
        EXPECT_EQ(dialog->directory().absolutePath(), Q(rig.folder.path()));
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual,
        // so the file dialog's own accept still runs.
        static_cast<QDialog*>(dialog)->accept();
    }

    Rig rig;
    PanelWindow window{rig.panel};
    std::vector<std::string> remembered;
    LibraryWindow library{window, rig.tambrel.library, rig.tambrel.design,
                          [this](const std::string& p) { remembered.push_back(p); }};
};

TEST_F(LibraryWindowTest, AMemoryIsNamedFromItsButtonsMenuAndItsNameShowsInBothTips) {
    EXPECT_EQ(tipOf("kMemLoad(7)"), "Recall 7");
    const MemoryButtonHandle store = MemoryButtonOf(window, "kMemStore(7)");
    // The menu, and the dialog after it, must open without waiting for an answer: a nested event
    // loop would keep the test from reaching the lines that answer them.
    store.requestMenu();
    auto* menu = TopLevel<QMenu>("MemoryMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("Name memory 7\u2026"));
    menu->actions()[0]->trigger();
    auto* dialog = TopLevel<QInputDialog>("NameMemory");
    ASSERT_NE(dialog, nullptr);
    // The blanks at both ends are there to be trimmed: the tips and the library give the name
    // without them.
    dialog->setTextValue(QString::fromUtf8("  Fat bass ♪ "));
    dialog->accept();

    EXPECT_EQ(tipOf("kMemLoad(7)"), QString::fromUtf8("Recall 7: Fat bass ♪"));
    EXPECT_EQ(tipOf("kMemStore(7)"), QString::fromUtf8("Store 7: Fat bass ♪"));
    EXPECT_EQ(tipOf("kMemStore(8)"), "Store 8");
    EXPECT_EQ(rig.tambrel.library.NameOf(7), "Fat bass ♪");

    // A name that cannot be one is told, and the memory keeps its name.
    store.requestMenu();
    TopLevel<QMenu>("MemoryMenu")->actions()[0]->trigger();
    TopLevel<QInputDialog>("NameMemory")->setTextValue(QString(33, 'x'));
    TopLevel<QInputDialog>("NameMemory")->accept();
    EXPECT_EQ(rig.tambrel.library.NameOf(7), "Fat bass ♪");
    // The refusal of the 33 letters must not go through the platform's problem reports.
    EXPECT_EQ(rig.platform.problems.size(), 0u);
    // A name that looks like markup shows as typed.
    ASSERT_EQ(rig.tambrel.library.SetName(9, "<b>loud</b>"), std::nullopt);
    // Qt shows a tip that looks like rich text as such. The name's own angle brackets are
    // therefore escaped and the whole tip wrapped in qt tags, so "<b>" appears as letters instead
    // of turning the text bold.
    EXPECT_EQ(tipOf("kMemLoad(9)"), "<qt>Recall 9: &lt;b&gt;loud&lt;/b&gt;</qt>");
}

TEST_F(LibraryWindowTest, ThePanelsMenuNamesTheMemoryLastUsedAndOffersFilesAndBanks) {
    rig.panel.buttonArray("kMemLoad").userClick(5);
    QMenu menu;
    library.fill(menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text();
    const QString dots = QString::fromUtf8("\u2026");
    // The order counts: the bank test below triggers "Open bank" and "Save bank as" by their
    // positions, 3 and 4.
    EXPECT_EQ(texts, (QStringList{"Name memory 5" + dots, "Export patch" + dots, "Import patch" + dots,
                                  "Open bank" + dots, "Save bank as" + dots}));
    EXPECT_EQ(menu.actions()[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(menu.actions()[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
}

TEST_F(LibraryWindowTest, CtrlEExportsThePanelAndCtrlIImportsItAsARecallDoes) {
    // Memory 0 is the one in use after loading, so its name becomes the suggested file name,
    // Start.tbpatch.
    ASSERT_EQ(rig.tambrel.library.SetName(0, "Start"), std::nullopt);
    rig.panel.slider("sCutoff").setValue(4321);
    const PatchRecord exported = rig.tambrel.library.PanelPatch();
    window.widget("tNoteOffset")->setFocus(); // the text box leaves the shortcut to the window
    QTest::keyClick(window.widget("tNoteOffset"), Qt::Key_E, Qt::ControlModifier);
    const QString path = Q(rig.folder.path()) + "/Start.tbpatch";
    EXPECT_EQ(TopLevel<QFileDialog>("ExportPatch")->selectedFiles().value(0), path); // named after the memory
    pick("ExportPatch", path);
    const auto written = ReadPatchFile(path.toStdString());
    ASSERT_TRUE(written.patch) << written.problem;
    EXPECT_EQ(written.patch->record, exported);
    EXPECT_EQ(written.patch->name, "Start");

    // Moves the panel away from the exported patch, so that the comparison after the import can
    // tell a restored panel from an untouched one.
    rig.panel.buttonArray("kMemLoad").userClick(3); // an empty memory
    rig.take();
    QTest::keyClick(window.widget("kEnde"), Qt::Key_I, Qt::ControlModifier);
    pick("ImportPatch", path);
    EXPECT_EQ(rig.tambrel.library.PanelPatch(), exported);
    const Messages sent = rig.take();
    // Must stop the test when it fails, because the next line steps back 32 messages from the end.
    // Only those last 32 are compared, so the import may send others before them.
    ASSERT_GE(sent.size(), 32u);
    EXPECT_EQ(Messages(sent.end() - 32, sent.end()), WholePatchOf(rig.panel));
}

TEST_F(LibraryWindowTest, ThePatchFileDialogsOpenWhereTheLastPatchFileWasAndTheNextStartToo) {
    // A folder other than the bank's, so that the dialog opening here can only come from the
    // exported file.
    TempFolder patches;
    ASSERT_TRUE(library.exportPatch(Q(patches.path()) + "/Lead.tbpatch"));
    QTest::keyClick(window.widget("kEnde"), Qt::Key_I, Qt::ControlModifier);
    ASSERT_NE(TopLevel<QFileDialog>("ImportPatch"), nullptr);
    EXPECT_EQ(TopLevel<QFileDialog>("ImportPatch")->directory().absolutePath(), Q(patches.path()));
    TopLevel<QFileDialog>("ImportPatch")->close();

    // Kept in the settings: the next start opens there too.
    QString kept;
    // Hides the fixture's list of the same name. The two functions read and write `kept`, which
    // stands in for the settings that the later windows share.
    LibraryWindow::Remembered remembered{{}, [&] { return kept; }, [&](const QString& f) { kept = f; }};
    window.hide();
    PanelWindow next{rig.panel};
    LibraryWindow nextLibrary{next, rig.tambrel.library, rig.tambrel.design, {}, remembered};
    ASSERT_TRUE(nextLibrary.importPatch(Q(patches.path()) + "/Lead.tbpatch"));
    EXPECT_EQ(kept, Q(patches.path()));
    PanelWindow third{rig.panel};
    LibraryWindow thirdLibrary{third, rig.tambrel.library, rig.tambrel.design, {}, remembered};
    third.show();
    third.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&third));
    // This library has handled no patch file itself, so the folder can reach it only through
    // `kept`.
    QTest::keyClick(third.widget("kEnde"), Qt::Key_E, Qt::ControlModifier);
    ASSERT_NE(TopLevel<QFileDialog>("ExportPatch"), nullptr);
    EXPECT_EQ(TopLevel<QFileDialog>("ExportPatch")->directory().absolutePath(), Q(patches.path()));
}

TEST_F(LibraryWindowTest, ADroppedPatchFileImportsAndABadOneIsToldWithThePanelAsItWas) {
    // The record is first fitted to what the panel can hold; otherwise the panel could not give
    // back an equal one after the drop.
    Patch patch{AsThePanelHoldsIt(PatchRecord{}), "Dropped"};
    patch.record[PatchFieldOf("sVolume")] = 99;
    const std::string good = rig.folder.path() + "/good.tbpatch";
    ASSERT_EQ(WritePatchFile(good, patch), std::nullopt);
    // Sends the two events straight to the window, and sendEvent returns once they are handled, so
    // the results can be checked at once. The bank file is accepted on entering too; it is refused
    // only after the drop.
    auto drop = [&](const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(file))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &dropped);
    };
    drop(good);
    EXPECT_EQ(rig.panel.slider("sVolume").Value(), 99);
    EXPECT_EQ(rig.tambrel.library.PanelPatch(), patch.record);

    const PatchRecord before = rig.tambrel.library.PanelPatch();
    rig.take();
    const std::string bank = rig.folder.path() + "/Other.TBR";
    WriteBytes(bank, EncodeBank(Memory{}, {}));
    drop(bank);
    EXPECT_EQ(rig.tambrel.library.PanelPatch(), before);
    EXPECT_TRUE(rig.take().empty());
    bool shown = false;
    // Searches by the message's text, since it is the reason given that matters here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            shown = shown || box->text().contains("as a memory bank does");
    EXPECT_TRUE(shown);
}

TEST_F(LibraryWindowTest, OpenBankAndSaveBankAsSwitchTheBankAndRememberIt) {
    TempFolder other;
    const std::string otherBank = other.path() + "/Other.TBR";
    WriteBytes(otherBank, Bytes(kBankBytes, 0));
    QMenu menu;
    library.fill(menu);
    menu.actions()[3]->trigger();
    // The rig's bank is still in use at this point, so the dialog starts in the folder that pick
    // expects.
    pick("OpenBank", Q(otherBank));
    EXPECT_EQ(rig.tambrel.library.BankPath(), otherBank);
    menu.actions()[4]->trigger();
    auto* dialog = TopLevel<QFileDialog>("SaveBankAs");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), Q(other.path())); // the folder of the bank in use
    // Given without an extension: "Copy" is saved as "Copy.TBR".
    dialog->selectFile(Q(other.path() + "/Copy"));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(rig.tambrel.library.BankPath(), other.path() + "/Copy.TBR");
    // One call for each switch, in order, with the path as finally used.
    EXPECT_EQ(remembered, (std::vector<std::string>{otherBank, other.path() + "/Copy.TBR"}));
    EXPECT_TRUE(rig.platform.problems.empty());
}

} // namespace
} // namespace tambrel::testing

namespace tambrel::testing {
namespace {

// The session is written only once something changed after the start, so that a run that only
// starts and ends keeps the last one; then at once before "Ende".
TEST(SessionKeeper, WritesNothingBeforeAChangeAndTheSessionAsItStandsAfterOne) {
    Rig rig;
    rig.tambrel.Form_Load();
    const std::string path = rig.folder.path() + "/kept/session";
    Session last = rig.tambrel.design.CurrentSession();
    // Differs from the session the panel has just started with, so the two can be told apart.
    last.memory = 9;
    rig.tambrel.design.OfferLastSession(last);
    SessionKeeper keeper(rig.tambrel, rig.platform, path, last);
    // Both ways of writing are tried, as neither may create the file before a change.
    keeper.flush();
    keeper.finish();
    EXPECT_EQ(ReadSessionFile(path), std::nullopt) << "the start is no change";
    ASSERT_EQ(rig.tambrel.library.SetName(4, "Pad"), std::nullopt); // the caption and the views look again
    keeper.flush();
    keeper.finish();
    EXPECT_EQ(ReadSessionFile(path), std::nullopt) << "nor is a name";

    rig.panel.slider("sSeqSpeed").setValue(12); // the sequencer's speed
    keeper.flush();
    keeper.finish();
    EXPECT_EQ(ReadSessionFile(path), rig.tambrel.design.CurrentSession());

    rig.tambrel.design.Undo(); // back to the last session
    // No flush follows this recall, so the memory 3 read back below must have been written by the
    // click on "kEnde" itself.
    rig.panel.buttonArray("kMemLoad").userClick(3);
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    EXPECT_EQ(ReadSessionFile(path)->memory, 3);
    EXPECT_TRUE(rig.platform.problems.empty());
}

} // namespace
} // namespace tambrel::testing
