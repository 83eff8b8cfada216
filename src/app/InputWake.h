#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "midi/InputQueue.h"

namespace tambrel {

// Wakes the window's thread for what the MIDI input handed over, at most once every few
// milliseconds: a flood of moves is taken in batches (the latest value of each controller), so
// the window stays responsive and the synthesizer still hears each control's newest value within
// a few milliseconds. Between floods a message is taken as soon as it comes.
class InputWake final : public QObject {
public:
    static constexpr std::chrono::milliseconds kLeastGap{5};

    // `received` takes what came; true when it wants to look again soon though nothing more comes
    // (a coarse half waits for its fine half).
    InputWake(InputQueue& queue, std::function<bool()> received, QObject* parent = nullptr);

private:
    void woken();
    void take();

    InputQueue& queue_;
    std::function<bool()> received_;
    std::unique_ptr<QSocketNotifier> notifier_; // null where the queue has no handle: then a timer looks
    QTimer later_;
    QElapsedTimer sinceTaken_;
};

} // namespace tambrel
