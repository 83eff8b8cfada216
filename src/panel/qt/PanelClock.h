#pragma once

#include <QObject>
#include <QTimer>

#include "panel/Controls.h"

namespace tambrel {

// Drives the panel's timer from a Qt timer at the timer's interval.
class PanelClock final : public QObject {
public:
    explicit PanelClock(Timer& timer, QObject* parent = nullptr);
    void start();

private:
    Timer& timer_;
    QTimer clock_;
};

} // namespace tambrel
