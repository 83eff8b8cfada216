#include "window/KeyboardView.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include <algorithm>
#include <chrono>

#include "panel/Layout.h"
#include "performance/NoteNames.h"
#include "window/KeyPlace.h"
#include "window/KeyRepeat.h"
#include "window/PanelStyle.h"
#include "window/PanelWindow.h"
#include "window/PianoKeyboard.h"

namespace tambrel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kBarGap = 1;    // between the keys and the bar under those in play, at 100 %
constexpr int kBarHeight = 3; // the room under the keys, above "Randomize" and "Ende"
constexpr QRgb kBarColour = 0x3D6FB6;

} // namespace

KeyboardView::KeyboardView(PanelWindow& window, Panel& panel, Keyboard& keyboard, bool playing, Remember remember,
                           QObject* parent)
    : QObject(parent), window_(window), keyboard_(keyboard), computer_(panel.buttonArray("kKey")),
      remember_(std::move(remember)), bar_(new QWidget(&window)) {
    bar_->setObjectName(QStringLiteral("KeysInPlay"));
    bar_->setAutoFillBackground(true);
    QPalette palette = bar_->palette();
    palette.setColor(QPalette::Window, QColor(kBarColour));
    bar_->setPalette(palette);
    bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    computer_.setPlaying(playing);
    if (PianoKeyboard* k = keys())
        k->setSounding([this](int offset) {
            const auto note = NoteNumber(offset, keyboard_.NoteOffset());
            return note && keyboard_.sounding.sounding(*note);
        });
    // A note that began or ended repaints its key only: the message has gone out already.
    keyboard_.sounding.Changed = [this](int note) {
        const std::int64_t offset = std::int64_t{note} - keyboard_.NoteOffset();
        if (offset < 0 || offset >= kKeyCount) return;
        if (PianoKeyboard* k = keys()) k->updateKey(kLowestKeyIndex + static_cast<int>(offset));
    };
    dueChange_.setSingleShot(true);
    dueChange_.setTimerType(Qt::PreciseTimer);
    connect(&dueChange_, &QTimer::timeout, this, [this] { showDueChanges(); });
    keyboard_.sounding.ChangeWaits = [this] { armForDueChange(); };
    keyboard_.NoteOffsetChanged = [this] {
        refreshNames();
        refreshMarks();
    };
    computer_.InPlayChanged = [this] { refreshNames(); };
    refreshNames();
    // A held key plays once: its repeats must never reach the keys as releases and presses, which
    // the toolkit alone cannot promise when the machine is busy.
    AskForRepeatsWithoutReleases();
    qApp->installEventFilter(this);
    // Another window of the application (a message, a dialog, the monitor) or of the desktop takes
    // the keys: their key-ups would go there.
    focusWatch_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused != window_.windowHandle()) computer_.releaseAll();
    });
}

KeyboardView::~KeyboardView() {
    disconnect(focusWatch_);
    if (qApp) qApp->removeEventFilter(this);
    keyboard_.sounding.Changed = nullptr;
    keyboard_.sounding.ChangeWaits = nullptr;
    keyboard_.NoteOffsetChanged = nullptr;
}

PianoKeyboard* KeyboardView::keys() const { return window_.keyboard(); }

void KeyboardView::showDueChanges() {
    keyboard_.sounding.showDue(std::chrono::steady_clock::now());
    armForDueChange();
}

void KeyboardView::armForDueChange() {
    using namespace std::chrono;
    const auto next = keyboard_.sounding.nextChange();
    if (!next) {
        dueChange_.stop();
        return;
    }
    dueChange_.start(std::max(ceil<milliseconds>(*next - steady_clock::now()), milliseconds(0)));
}

void KeyboardView::fillMenu(QMenu& menu) {
    QAction* play = menu.addAction(QString::fromLatin1(kPlayAction));
    play->setCheckable(true);
    play->setChecked(computer_.playing());
    connect(play, &QAction::toggled, this, [this](bool on) { setPlaying(on); });
}

void KeyboardView::setPlaying(bool playing) {
    computer_.setPlaying(playing);
    if (remember_) remember_(playing);
}

void KeyboardView::refreshNames() {
    const std::int32_t noteOffset = keyboard_.NoteOffset();
    PianoKeyboard* k = keys();
    for (int offset = 0; k && offset < kKeyCount; ++offset) {
        const QString name = Q(KeyNoteName(offset, noteOffset));
        const auto place = computer_.playing() ? computer_.placeOf(offset) : std::nullopt;
        const QString computerKey =
            place ? QStringLiteral("Computer key %1").arg(QChar::fromLatin1(*place)) : QString();
        k->setKeyText(kLowestKeyIndex + offset, name, computerKey, place ? name + '\n' + computerKey : name);
    }
    if (QWidget* box = window_.widget("tNoteOffset")) box->setToolTip(Q(KeyRangeText(noteOffset)));
    refreshBar();
}

void KeyboardView::refreshMarks() {
    if (PianoKeyboard* k = keys()) k->update();
}

void KeyboardView::refreshBar() {
    QRect span;
    PianoKeyboard* k = keys();
    for (int offset = 0; k && offset < kKeyCount; ++offset)
        if (computer_.playing() && computer_.placeOf(offset))
            span = span.united(k->keyRect(kLowestKeyIndex + offset).translated(k->pos()));
    bar_->setVisible(!span.isEmpty());
    if (!span.isEmpty())
        bar_->setGeometry(span.left(), span.bottom() + 1 + Scaled(kBarGap, window_), span.width(),
                          Scaled(kBarHeight, window_));
}

bool KeyboardView::inWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() == &window_;
}

bool KeyboardView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return inWindow(watched) && keyEvent(watched, static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut:
        // A menu takes the keys without the window losing the focus.
        if (inWindow(watched) && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            computer_.releaseAll();
        return false;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        if (watched == &window_) computer_.releaseAll();
        return false;
    case QEvent::Resize:
    case QEvent::Move:
        // A new size of the panel: the bar goes with the keys.
        if (watched == keys()) refreshBar();
        return false;
    default:
        return false;
    }
}

bool KeyboardView::keyEvent(QObject* watched, QKeyEvent* event) {
    const auto place = KeyPlaceOf(*event, QGuiApplication::platformName());
    if (!place) return false;
    // The Note Offset box keeps its letters and digits, and Ctrl, Alt and Meta keep their shortcuts;
    // a key that is down is released wherever the focus went meanwhile.
    const bool typing = qobject_cast<QLineEdit*>(watched) != nullptr;
    if (event->type() == QEvent::KeyRelease)
        return (!typing || computer_.isDown(*place)) && computer_.release(*place, event->isAutoRepeat());
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (typing || shortcut) return false;
    return computer_.press(*place, event->isAutoRepeat());
}

} // namespace tambrel
