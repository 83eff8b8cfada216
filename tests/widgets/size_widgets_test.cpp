// The panel at 125, 150 and 200 %: the window as at 100 %, every place and measure scaled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <cmath>

#include "support/MemoryButtonHandle.h"
#include "support/Rig.h"
#include "window/DesignActions.h"
#include "window/LibraryWindow.h"
#include "window/PanelSize.h"
#include "window/PanelStyle.h"
#include "window/PanelWindow.h"
#include "window/PianoKeyboard.h"

namespace tambrel::testing {
namespace {

// Sets the panel to each size through PanelSize and compares what the widgets then report with the
// 100 % layout multiplied by the scale and rounded. Keys and memory buttons are not widgets of
// their own, so their places are asked of the widget that draws them. The second test checks that
// marks drawn over the controls follow a resize, and which sizes are offered or fit a screen.
class SizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { ApplyPanelLook(100); } // the other tests' look
    void resize(int percent) {
        size.setSize(percent);
        QCoreApplication::processEvents(); // the new font reaches the controls
    }
    Rig rig;
    PanelWindow window{rig.panel};
    // Declared before the PanelSize whose callback fills it, so it outlives that callback.
    std::vector<int> remembered;
    PanelSize size{window, 100, [this](int p) { remembered.push_back(p); }};
};

TEST_F(SizeTest, EachSizeScalesEveryPlaceTheFontAndTheStylesMeasures) {
    // Measured before the first resize, as the 100 % value that the later ones are compared with.
    const int indicator = window.widget("cLP")->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // Ends at 100 so that the way back is tested too: sizes worked out from the previous size
    // would gather rounding errors.
    for (int percent : {125, 150, 200, 100}) {
        SCOPED_TRACE(percent);
        resize(percent);
        const double scale = percent / 100.0;
        // Halves round away from zero: at 125 % the height 446 gives 557.5, so 558, and the width
        // 745 gives 931.25, so 931.
        auto scaled = [scale](int px) { return static_cast<int>(std::lround(px * scale)); };
        EXPECT_EQ(window.size(), QSize(scaled(745), scaled(446)));
        for (const auto& entry : Layout()) {
            QWidget* w = window.widget(entry.name);
            if (!w) continue;
            // A key lies in the keyboard, at its place in the window; a memory button in the memory
            // buttons' widget, at its place in its group.
            const bool key = entry.array == "kKey";
            const bool memory = w == window.memoryButtons();
            // A key is compared in the window's coordinates, the others in those of their parent.
            const QRect at100 = ToPixels(key ? PlaceInWindow(entry.name) : entry.place);
            const QRect at = key      ? window.keyboard()->keyRect(entry.index).translated(w->pos())
                             : memory ? MemoryButtonOf(window, entry.name).placeInGroup(window)
                                      : w->geometry();
            // Position and size are each rounded by themselves; the right and bottom edges are not
            // scaled separately.
            EXPECT_EQ(at, QRect(scaled(at100.x()), scaled(at100.y()), scaled(at100.width()), scaled(at100.height())))
                << entry.name;
        }
        EXPECT_EQ(window.widget("cLP")->font().pixelSize(), scaled(kFontPixels));
        EXPECT_EQ(window.widget("cLP")->style()->pixelMetric(QStyle::PM_IndicatorWidth), scaled(indicator));
        // Exact comparison works here, as 1, 1.25, 1.5 and 2 have exact binary values.
        EXPECT_EQ(PanelScale(*window.widget("sA")), scale);
    }
    EXPECT_EQ(remembered, (std::vector<int>{125, 150, 200, 100}));
}

TEST_F(SizeTest, TheMarksGoWithTheirControlsAndTheMenuOffersTheSizesThatFit) {
    LibraryWindow library{window, rig.tambrel.library, rig.tambrel.design};
    DesignActions design{window, rig.tambrel.design, [] { return OutputState{}; }};
    design.install();
    QMenu lockMenu;
    design.fill(lockMenu, window.mapToGlobal(window.widget("Frame21")->geometry().center()));
    // Locks the frame while still at 100 %, so that the sign has to be moved and scaled by the
    // resize.
    for (QAction* a : lockMenu.actions())
        if (a->text().startsWith("Lock")) a->setChecked(true);
    resize(150);
    const QRect mark = window.memoryButtons()->markRect();
    EXPECT_TRUE(MemoryButtonOf(window, "kMemLoad(0)").rect().contains(mark));
    EXPECT_EQ(mark.height(), 3); // 2 at 100 %
    QWidget* frame = window.widget("Frame21");
    auto* sign = frame->findChild<QWidget*>("lockSign");
    ASSERT_NE(sign, nullptr);
    EXPECT_GT(sign->x(), frame->width() / 2) << "at the frame's right end";
    EXPECT_EQ(sign->height(), 18); // 12 at 100 %

    QMenu menu;
    size.fillMenu(menu);
    QMenu* sizes = menu.actions().value(0)->menu();
    ASSERT_NE(sizes, nullptr);
    QStringList offered;
    for (QAction* a : sizes->actions())
        offered << a->text() + (a->isChecked() ? "*" : "");
    EXPECT_EQ(offered, (QStringList{"100 %", "125 %", "150 %*", "200 %"}));
    // At 200 % the panel is 1490 wide, too much for 1280; at 150 % it is 1118 by 669 and fits.
    // Likewise 931 is too wide for 800 below, which leaves 100.
    EXPECT_EQ(FittingPanelSize(200, {745, 446}, {1280, 1024}), 150);
    EXPECT_EQ(FittingPanelSize(200, {745, 446}, {2560, 1440}), 200);
    EXPECT_EQ(FittingPanelSize(125, {745, 446}, {800, 600}), 100);
    // An unknown size falls back to 100, not to the nearest one, 125.
    EXPECT_EQ(KnownPanelSize(130), 100);
}

} // namespace
} // namespace tambrel::testing
