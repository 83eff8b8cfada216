#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "midi/MonitorTap.h"

namespace tambrel {

// "MIDI monitor": a small window that lists what the panel sent, newest last, each message with
// its time, its bytes and its meaning. It reads the output's tap on a timer while it is shown and
// never stands in the way of the messages; Pause stops the reading, Clear empties the list.
class MonitorWindow final : public QWidget {
public:
    using Meaning = std::function<std::string(std::uint32_t message)>;
    // Times are shown in seconds after `origin`.
    MonitorWindow(const MonitorTap& tap, Meaning meaning, std::chrono::steady_clock::time_point origin,
                  QWidget* parent = nullptr);

    // Shows the window and brings it to the front; the first time beside `panel`, not over it,
    // and fully on the screen.
    void open(const QWidget& panel);
    // What Esc in the window does: Panic, as in the panel.
    void setPanic(std::function<void()> panic) { panic_ = std::move(panic); }
    // Adds what went out since the last reading.
    void refresh();
    void clear();
    void setPaused(bool paused);

    // How many of the tap's messages the list has taken in so far.
    std::uint64_t readUpTo() const { return mark_; }
    // The lines shown, for tests.
    QString text() const { return list_->toPlainText(); }

    static constexpr int kRefreshMs = 100;
    // A refresh waits until the output has been quiet this long, so that it never lands between
    // the messages of a burst (a handler lets pending events run in the middle of one) ...
    static constexpr int kQuietMs = 10;
    // ... but not longer than this.
    static constexpr int kMostDeferredMs = 500;
    static constexpr int kGapToPanel = 8;
    // Narrower than it opens, down to this, where that keeps it beside the panel rather than under it.
    static constexpr int kNarrowestBeside = 400;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString line(const SentMessage& sent) const;
    void tick();

    const MonitorTap& tap_;
    Meaning meaning_;
    std::function<void()> panic_;
    std::chrono::steady_clock::time_point origin_;
    std::uint64_t mark_ = 0;
    bool paused_ = false;
    bool placed_ = false;
    std::chrono::steady_clock::time_point deferredSince_{};
    bool deferred_ = false;
    QPlainTextEdit* list_;
    QPushButton* pause_;
    QTimer timer_;
};

} // namespace tambrel
