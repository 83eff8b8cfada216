#include <gtest/gtest.h>

#include "support/Rig.h"

namespace tambrel::testing {
namespace {

TEST(Tambrel, LoadOpensDeviceOneAndEndeClosesThePortAndEndsTheApplication) {
    Rig rig;
    rig.tambrel.Form_Load();
    EXPECT_EQ(rig.port.openedDevice, 1);
    EXPECT_TRUE(EndsTheApplication([&] { rig.panel.button("kEnde").userClick(); }));
    EXPECT_TRUE(rig.port.closed);
    EXPECT_TRUE(rig.platform.ended);
    EXPECT_TRUE(rig.sent().empty()); // nothing is sent on the way out
}

TEST(Tambrel, WithoutADeviceThePanelWorksAndEndeStillEnds) {
    NullPort none;
    FakePlatform platform;
    Tambrel tambrel(none, platform);
    tambrel.Form_Load();
    EXPECT_FALSE(tambrel.midi.isOpen());
    tambrel.panel.slider("sA").userMove(90, SliderInput::Mouse);
    EXPECT_EQ(tambrel.panel.slider("sA1").Value(), 90);
    tambrel.panel.button("Command1").userClick();
    EXPECT_TRUE(EndsTheApplication([&] { tambrel.panel.button("kEnde").userClick(); }));
    EXPECT_TRUE(platform.ended);
}

} // namespace
} // namespace tambrel::testing
