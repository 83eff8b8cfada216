#pragma once

#include <QObject>
#include <QTimer>

#include "panel/Controls.h"
#include "panel/TickSchedule.h"

namespace tambrel {

// Drives the panel's timer from a precise Qt timer, by the rules of TickSchedule.
//
// A repeating QTimer does not keep those rules: Qt (6.4 here) does not send a timer's event into
// its own running handler, but when that handler lets pending events run after the tick fell due,
// Qt counts the tick as delivered and schedules the next one a full interval later, so a step with
// its 150 ms hold would last one tick too long; other versions and platforms differ again. So this
// clock arms a single-shot timer for each tick only after the last one has returned: no tick can
// arrive inside a running one, whatever Qt does, and the schedule decides when each falls due.
// While the panel's timer is not enabled the clock is not armed, and the thread sleeps.
class PanelClock final : public QObject {
public:
    explicit PanelClock(Timer& timer, QObject* parent = nullptr);
    void start();

private:
    void onTimeout();
    void arm();

    TickSchedule schedule_;
    QTimer clock_;
};

} // namespace tambrel
