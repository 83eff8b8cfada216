/*
 * Calls received() when the queue signals, keeping a least gap between calls. With a wake handle,
 * woken() takes at once or leaves it to later_; without one, later_ repeats and polls the queue.
 */
#include "app/InputWake.h"

namespace tambrel {

InputWake::InputWake(InputQueue& queue, std::function<bool()> received, QObject* parent)
    : QObject(parent), queue_(queue), received_(std::move(received)) {
    later_.setSingleShot(true);
    later_.setTimerType(Qt::PreciseTimer);
    connect(&later_, &QTimer::timeout, this, [this] {
        if (notifier_) notifier_->setEnabled(true);
        take();
    });
    if (queue_.wakeHandle() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(queue_.wakeHandle(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { woken(); });
    } else {
        later_.setSingleShot(false);
        later_.start(kLeastGap);
    }
}

void InputWake::woken() {
    queue_.acknowledgeWake();
    // Before the first take the clock is not valid and the gap counts as full. If 2 ms have
    // passed, the timer waits the remaining 3.
    const auto gap = std::chrono::milliseconds(sinceTaken_.isValid() ? sinceTaken_.elapsed() : kLeastGap.count());
    if (gap >= kLeastGap) return take();
    // Too soon after the last: what comes meanwhile waits for the rest of the gap, together.
    notifier_->setEnabled(false);
    later_.start(kLeastGap - gap);
}

void InputWake::take() {
    sinceTaken_.restart();
    const bool again = received_ && received_();
    // Without a notifier the repeating timer looks again anyway.
    if (again && notifier_ && !later_.isActive()) later_.start(kLeastGap);
}

} // namespace tambrel
