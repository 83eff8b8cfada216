// A checked box looks exactly as the Fusion style draws it, though the panel fills its mark.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <memory>

#include "window/PanelStyle.h"

namespace tambrel::testing {
namespace {

QImage Drawn(const QStyle& style, const QStyleOptionButton& option) {
    // The box starts at (2, 3), so the 8 extra pixels leave a margin on all four sides, and paint
    // that strays a little outside the box is compared too.
    QImage image(option.rect.size() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels; without the fill, two equal drawings could differ.
    image.fill(Qt::white);
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    return image;
}

TEST(CheckMarkTest, EveryBoxAtEverySizeAndStateHasTheFusionStylesPixels) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const PanelStyle panel;
    const QStyle::State states[] = {
        QStyle::State_On | QStyle::State_Enabled,
        QStyle::State_On | QStyle::State_Enabled | QStyle::State_Sunken,
        QStyle::State_On | QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange,
        QStyle::State_On,
        QStyle::State_Off | QStyle::State_Enabled,
        QStyle::State_NoChange | QStyle::State_Enabled,
    };
    // 31 sizes times 6 states make 186 pairs of drawings.
    for (int side = 10; side <= 40; ++side) {
        for (const QStyle::State state : states) {
            // A failed EXPECT_EQ does not end the loops, so the trace tells which size and state
            // each failure belongs to.
            SCOPED_TRACE(::testing::Message() << side << " px, state " << std::hex << int(state));
            QStyleOptionButton option;
            option.rect = QRect(2, 3, side, side);
            option.state = state;
            // Both styles draw with the same palette, which leaves the style as the one difference
            // between the two images.
            option.palette = fusion->standardPalette();
            EXPECT_EQ(Drawn(panel, option), Drawn(*fusion, option));
        }
    }
}

} // namespace
} // namespace tambrel::testing
