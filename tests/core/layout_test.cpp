#include <gtest/gtest.h>

#include <set>

#include "panel/Layout.h"
#include "panel/Panel.h"

namespace tambrel {
namespace {

TEST(Layout, NamesAreUniqueParentsComeFirstAndEveryControlFitsItsParent) {
    std::set<std::string> seen;
    for (const auto& entry : Layout()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
        if (entry.kind == ControlKind::Timer) continue;
        const Rect outer =
            entry.parent.empty() ? Rect{0, 0, kClientWidthTwips, kClientHeightTwips} : LayoutOf(entry.parent).place;
        if (!entry.parent.empty()) {
            EXPECT_TRUE(seen.count(entry.parent)) << entry.name << " before its group " << entry.parent;
            EXPECT_EQ(LayoutOf(entry.parent).kind, ControlKind::Group) << entry.name;
        }
        const Rect& p = entry.place;
        EXPECT_LE(p.left + p.width, outer.width) << entry.name;
        EXPECT_LE(p.top + p.height, outer.height) << entry.name;
    }
    EXPECT_EQ(kClientWidthTwips / kTwipsPerPixel, 745);
    EXPECT_EQ(kClientHeightTwips / kTwipsPerPixel, 446);
}

TEST(Layout, PlacesOfTheGroupsAndButtons) {
    struct Place {
        const char* name;
        const char* parent;
        Rect place;
    };
    const Place cases[] = {
        {"Frame20", "", {60, 120, 1755, 4815}},
        {"Frame3", "", {1920, 120, 1755, 4095}},
        {"Frame21", "", {3720, 120, 1755, 4095}},
        {"Frame22", "", {5520, 120, 1755, 4095}},
        {"Frame6", "", {7500, 120, 1695, 4815}},
        {"Frame10", "", {9420, 120, 1695, 4815}},
        {"Frame13", "", {1920, 4260, 5355, 675}},
        {"Command1", "", {8040, 6240, 1455, 315}},
        {"kEnde", "", {9660, 6240, 1455, 315}},
        {"kMemLoad(9)", "Frame11", {600, 660, 375, 255}},
        {"kMemStore(20)", "Frame12", {1080, 2100, 375, 255}},
        {"kMemLoad(0)", "Frame11", {120, 180, 375, 255}},
        {"kMemStore(7)", "Frame12", {600, 300, 375, 255}},
        {"sA", "Frame1", {120, 240, 270, 1335}},
        {"sR3", "Frame19", {1200, 240, 270, 1335}},
        {"sFA", "Frame16", {60, 240, 270, 1335}},
        {"sDetune3", "Frame5", {60, 180, 1515, 255}},
        {"sFDepth", "Frame26", {60, 180, 1455, 270}},
        {"cNoise2", "Frame24", {120, 960, 1395, 195}},
        {"cHP", "Frame9", {600, 180, 375, 255}},
        {"tNoteOffset", "Frame20", {1260, 4080, 375, 285}},
        {"lStep", "Frame15", {240, 180, 255, 255}},
        {"oRun", "Frame13", {1920, 300, 735, 195}},
        {"sSeqSpeed", "Frame14", {60, 180, 1515, 255}},
        {"Frame1_LabelS", "Frame1", {900, 1560, 195, 255}},
        {"Frame16_LabelS", "Frame16", {840, 1560, 195, 255}},
    };
    for (const auto& c : cases) {
        const auto& entry = LayoutOf(c.name);
        EXPECT_EQ(entry.parent, c.parent) << c.name;
        EXPECT_EQ(entry.place, c.place) << c.name;
    }
    EXPECT_EQ(LayoutOf("Frame21").caption, "Oscillator #2");
    EXPECT_EQ(LayoutOf("kMemStore(13)").caption, "13");
    EXPECT_EQ(LayoutOf("Command1").caption, "Randomize");
    EXPECT_THROW(LayoutOf("sDetune1"), std::out_of_range); // oscillator 1 has no detune
}

TEST(Layout, KeyboardHas43WhiteAnd30BlackKeysAndTheRestKey) {
    const std::set<int> black{1001, 1003, 1006, 1008, 1010, 1013, 1015, 1018, 1020, 1022, 1025, 1027, 1030, 1032, 1034,
                              1037, 1039, 1042, 1044, 1046, 1049, 1051, 1054, 1056, 1058, 1061, 1063, 1066, 1068, 1070};
    int white = 0, blackCount = 0;
    for (const auto& entry : Layout()) {
        if (entry.array != "kKey" || entry.index == kRestKeyIndex) continue;
        EXPECT_EQ(entry.place.top, 5160);
        EXPECT_EQ(entry.place.width, 255);
        const bool isBlack = black.count(entry.index) > 0;
        EXPECT_EQ(entry.place.height, isBlack ? 555 : 915) << entry.index;
        EXPECT_EQ(entry.raised, isBlack) << entry.index;
        (isBlack ? blackCount : white)++;
    }
    EXPECT_EQ(white, 43);
    EXPECT_EQ(blackCount, 30);
    EXPECT_EQ(LayoutOf("kKey(1000)").place.left, 240);
    EXPECT_EQ(LayoutOf("kKey(1001)").place.left, 360);
    EXPECT_EQ(LayoutOf("kKey(1002)").place.left, 480);
    EXPECT_EQ(LayoutOf("kKey(1005)").place.left, 960);
    EXPECT_EQ(LayoutOf("kKey(1012)").place.left, 240 + 240 * 7);
    EXPECT_EQ(LayoutOf("kKey(1072)").place.left, 10320);
    EXPECT_EQ(LayoutOf("kKey(0)").place, (Rect{10620, 5160, 255, 915}));
    EXPECT_EQ(LayoutOf("kKey(0)").caption, "0");
}

TEST(Layout, SliderRangesAndInitialValues) {
    struct Row {
        std::vector<const char*> names;
        Orientation orientation;
        int max, largeChange, tickFrequency, initial;
    };
    const auto V = Orientation::Vertical, H = Orientation::Horizontal;
    const Row rows[] = {
        {{"sA", "sD", "sS", "sR", "sA1", "sD1", "sS1", "sR1", "sA2", "sD2", "sS2", "sR2", "sA3", "sD3", "sS3", "sR3",
          "sFS"},
         V,
         127,
         8,
         8,
         0},
        {{"sFA", "sFD", "sFR"}, V, 127, 8, 8, 1},
        {{"sDetune2", "sDetune3"}, H, 127, 8, 16, 0},
        {{"sVolume", "sResonance"}, H, 127, 3, 16, 0},
        {{"sFDepth"}, H, 127, 8, 8, 1},
        {{"sCutoff"}, H, 16383, 64, 1024, 0},
        {{"sSeqSpeed"}, H, 20, 5, 5, 5},
    };
    int sliders = 0;
    for (const auto& row : rows)
        for (const char* name : row.names) {
            const auto& entry = LayoutOf(name);
            ASSERT_EQ(entry.kind, ControlKind::Slider) << name;
            EXPECT_EQ(entry.range.orientation, row.orientation) << name;
            EXPECT_EQ(entry.range.min, 0) << name;
            EXPECT_EQ(entry.range.max, row.max) << name;
            EXPECT_EQ(entry.range.smallChange, 1) << name;
            EXPECT_EQ(entry.range.largeChange, row.largeChange) << name;
            EXPECT_EQ(entry.range.tickFrequency, row.tickFrequency) << name;
            EXPECT_EQ(entry.initial, row.initial) << name;
            ++sliders;
        }
    int inLayout = 0;
    for (const auto& entry : Layout())
        inLayout += entry.kind == ControlKind::Slider;
    EXPECT_EQ(sliders, inLayout);
}

TEST(Panel, AFreshPanelHasTheInitialStates) {
    Panel panel;
    EXPECT_EQ(panel.checkBox("cLP").Value(), 1);
    for (const char* box : {"cHP", "cBP", "cReverse", "cHold", "cTri", "cNoise3"})
        EXPECT_EQ(panel.checkBox(box).Value(), 0) << box;
    EXPECT_TRUE(panel.option("oIdle").Value());
    EXPECT_FALSE(panel.option("oLearn").Value());
    EXPECT_FALSE(panel.option("oRun").Value());
    EXPECT_EQ(panel.textBox("tNoteOffset").Text(), "48");
    EXPECT_EQ(panel.label("lStep").Caption(), "1");
    EXPECT_EQ(panel.slider("sSeqSpeed").Value(), 5);
    EXPECT_EQ(panel.slider("sFD").Value(), 1);
    EXPECT_EQ(panel.timer().interval(), 20);
}

} // namespace
} // namespace tambrel
