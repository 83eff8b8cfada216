/*
 * Offers the panel sizes in a menu and switches between them while the window is open. A choice is
 * first reduced to a known size and reported for remembering, then applied: the new look must be
 * set before the window places its widgets, because the placing reads the scale from the style.
 */
#include "window/PanelSize.h"

#include <QActionGroup>
#include <QScreen>

#include <algorithm>

#include "window/PanelWindow.h"

namespace tambrel {

int KnownPanelSize(int percent) {
    return std::ranges::find(kPanelSizes, percent) != std::end(kPanelSizes) ? percent : 100;
}

int FittingPanelSize(int percent, const QSize& size, const QSize& screen) {
    // The smallest size is the answer even where it does not fit either. For a window of 1000 x
    // 600 on a screen of 1920 x 1080, 150 % needs 1500 x 900 and fits, 200 % needs 2000 and does
    // not, so a request for 200 gives 150.
    int fitting = kPanelSizes[0];
    for (int p : kPanelSizes)
        if (p <= percent && size.width() * p <= screen.width() * 100 && size.height() * p <= screen.height() * 100)
            fitting = p;
    return fitting;
}

PanelSize::PanelSize(PanelWindow& window, int percent, Remember remember, QObject* parent)
    : QObject(parent), window_(window), percent_(KnownPanelSize(percent)), remember_(std::move(remember)) {}

void PanelSize::fillMenu(QMenu& menu) {
    QMenu* sizes = menu.addMenu(QString::fromLatin1(kMenu));
    auto* exclusive = new QActionGroup(sizes);
    for (int percent : kPanelSizes) {
        QAction* choice = sizes->addAction(QStringLiteral("%1 %").arg(percent));
        choice->setCheckable(true);
        choice->setChecked(percent == percent_);
        choice->setEnabled(fits(percent));
        exclusive->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, percent] { setSize(percent); });
    }
}

bool PanelSize::fits(int percent) const {
    const QScreen* screen = window_.screen();
    if (!screen) return true;
    // The frame is measured at the present size and taken back to 100 %: 1500 wide at 150 % counts
    // as 1000.
    const QSize at100 = window_.frameGeometry().size() * 100 / percent_;
    return FittingPanelSize(percent, at100, screen->availableGeometry().size()) == percent;
}

void PanelSize::setSize(int percent) {
    percent = KnownPanelSize(percent);
    if (remember_) remember_(percent);
    if (percent == percent_) return;
    percent_ = percent;
    ApplyPanelLook(percent);
    window_.placeAll();
}

} // namespace tambrel
