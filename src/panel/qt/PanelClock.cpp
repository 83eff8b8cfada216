#include "panel/qt/PanelClock.h"

namespace tambrel {

PanelClock::PanelClock(Timer& timer, QObject* parent) : QObject(parent), timer_(timer) {
    connect(&clock_, &QTimer::timeout, this, [this] { timer_.tick(); });
}

void PanelClock::start() { clock_.start(timer_.interval()); }

} // namespace tambrel
