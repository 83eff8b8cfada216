/*
 * Lists sent messages as lines of text, pulling them from the tap on a timer that runs while the
 * window is visible and not paused. A tick either puts the reading off while messages are still
 * going out or calls the refresh, which asks the tap for what lies after the mark, moves the mark
 * on and appends the lines. Showing the window and ending a pause also refresh at once, without
 * waiting for a tick.
 */
#include "window/MonitorWindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

#include "window/WindowPlace.h"

namespace tambrel {

MonitorWindow::MonitorWindow(const MonitorTap& tap, Meaning meaning, std::chrono::steady_clock::time_point origin,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), tap_(tap), meaning_(std::move(meaning)), origin_(origin),
      list_(new QPlainTextEdit(this)), pause_(new QPushButton(QStringLiteral("Pause"), this)) {
    setObjectName(QStringLiteral("MidiMonitor"));
    setWindowTitle(QStringLiteral("MIDI monitor"));
    resize(560, 360);
    list_->setReadOnly(true);
    list_->setLineWrapMode(QPlainTextEdit::NoWrap);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setFocusPolicy(Qt::ClickFocus);

    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("Clear"));
    pause_->setObjectName(QStringLiteral("Pause"));
    pause_->setCheckable(true);
    connect(clear, &QPushButton::clicked, this, [this] { this->clear(); });
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { setPaused(on); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(pause_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    // Esc stops the notes here as it does in the panel; held down, once.
    auto* panic = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    panic->setAutoRepeat(false);
    connect(panic, &QShortcut::activated, this, [this] {
        if (panic_) panic_();
    });

    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    // Opened, the list starts with what was sent before.
    mark_ = 0;
}

void MonitorWindow::open(const QWidget& panel) {
    OpenBesidePanel(*this, panel, placed_, kGapToPanel, kNarrowestBeside);
}

void MonitorWindow::tick() {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // Outside a deferral this moves along with the clock, so once one begins it holds the moment
    // of the first busy tick. With output that never rests, the ticks come 10 ms apart until 500
    // ms have passed since then, and the list is refreshed all the same.
    if (!deferred_) deferredSince_ = now;
    const bool busy = now - tap_.newest() < milliseconds(kQuietMs);
    if (busy && now - deferredSince_ < milliseconds(kMostDeferredMs)) {
        deferred_ = true;
        timer_.start(kQuietMs);
        return;
    }
    deferred_ = false;
    timer_.start(kRefreshMs);
    refresh();
}

void MonitorWindow::refresh() {
    // The mark stays put during a pause, so the refresh that ends it asks for everything sent
    // since the last reading.
    if (paused_) return;
    const auto sent = tap_.since(mark_);
    mark_ = tap_.total();
    if (sent.empty()) return;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(sent.size()));
    for (const auto& s : sent)
        lines << line(s);
    // The list follows the newest message unless the user scrolled up to read; then the lines
    // read stay in view while the oldest go. (The text box's own limit keeps neither: once full,
    // a view scrolled up by a line drifts through the list and never follows again.)
    QScrollBar* bar = list_->verticalScrollBar();
    // Both values must be read before the append, which moves the maximum.
    const bool following = bar->value() >= bar->maximum();
    const int readFrom = bar->value();
    list_->appendPlainText(lines.join(QLatin1Char('\n')));
    const int excess = list_->blockCount() - static_cast<int>(tap_.capacity());
    if (excess > 0) {
        // Selecting from the start of the document to the start of a later block takes the line
        // breaks too, so no blank line is left. With a capacity of 500 and 503 blocks, the first
        // three lines go.
        QTextCursor oldest(list_->document());
        oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        oldest.removeSelectedText();
    }
    bar->setValue(following ? bar->maximum() : std::max(0, readFrom - std::max(excess, 0)));
}

void MonitorWindow::clear() {
    list_->clear();
    // Messages sent but not yet listed are skipped as well; otherwise the next refresh would bring
    // them into the emptied list.
    mark_ = tap_.total();
}

void MonitorWindow::setPaused(bool paused) {
    paused_ = paused;
    // Changing the button sends toggled, which calls this method again; that inner call finds the
    // button in agreement and goes no deeper.
    if (pause_->isChecked() != paused) pause_->setChecked(paused);
    if (paused)
        timer_.stop();
    else if (isVisible()) {
        refresh();
        timer_.start();
    }
}

void MonitorWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!paused_) {
        refresh();
        timer_.start();
    }
}

void MonitorWindow::hideEvent(QHideEvent* event) {
    // Closed, it costs nothing: no timer runs.
    timer_.stop();
    QWidget::hideEvent(event);
}

QString MonitorWindow::line(const SentMessage& sent) const {
    const double seconds = std::chrono::duration<double>(sent.time - origin_).count();
    const unsigned m = sent.message;
    // The lowest byte comes first: 0x643C90 sent 1.5 s after the origin reads "1.500  90 3C 64",
    // padded on the left so that the columns line up.
    QString text =
        QString::asprintf("%10.3f  %02X %02X %02X  ", seconds, m & 0xFFu, (m >> 8) & 0xFFu, (m >> 16) & 0xFFu);
    text += QString::fromStdString(meaning_ ? meaning_(m) : std::string());
    if (!sent.delivered) text += QStringLiteral("  (no MIDI output)");
    return text;
}

} // namespace tambrel
