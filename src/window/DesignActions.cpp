/*
 * Passes menu choices and shortcuts to the sound design and shows the design's state in return.
 * Triggering an action calls `design_`, and `design_.OnChange` runs `refresh()`, which rewrites
 * the action texts, the check mark and the caption. After `install()`, the event filter reports a
 * gesture before the control handles it, then queues `Touched()` for when the control has handled
 * it. Locks take their own path: `setLocked()` changes the design, redraws the titles and saves
 * the list that the constructor reads back.
 */
#include "window/DesignActions.h"

#include <QActionGroup>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "design/Mutation.h"
#include "memory/StoreRecall.h"
#include "panel/Layout.h"
#include "window/CaptionUpkeep.h"
#include "window/PanelStyle.h"

namespace tambrel {

namespace {

// Qt takes a single ampersand in an action's text as the mark of a shortcut letter, so "A&B"
// becomes "A&&B" and shows as "A&B".
QString Q(const std::string& s) { return QString::fromStdString(s).replace('&', QStringLiteral("&&")); }

bool IsPatchControl(const std::string& name) { return std::ranges::find(kRecallOrder, name) != kRecallOrder.end(); }

// The keys that move a slider; they make up key runs.
bool MovesSlider(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Rounds a non-negative fraction to whole percent. 0.29 * 100 comes out just under 29 in floating
// point, so plain truncation would give 28. Amounts are saved and compared in this form, which
// avoids comparing doubles.
int Percent(double amount) { return static_cast<int>(amount * 100 + 0.5); }

constexpr QSize kPadlockSize{9, 12}; // at 100 %

// A small padlock: a shackle over a body, at `scale` times its size.
QPixmap Padlock(const QColor& color, double scale) {
    // The size rounds to whole pixels: at scale 1.5, 9 x 12 becomes 14 x 18. `refreshTitles()`
    // computes the label's size the same way, so the two agree.
    QPixmap pixmap(kPadlockSize * scale);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5));
    // Angles count in sixteenths of a degree from three o'clock, anticlockwise, so this is the
    // upper half of the ellipse. Its ends lie at y = 0.75 + 7 / 2 = 4.25, where the two straight
    // lines take over.
    painter.drawArc(QRectF(1.75, 0.75, 5.5, 7), 0, 180 * 16);
    painter.drawLine(QPointF(1.75, 4.25), QPointF(1.75, 6));
    painter.drawLine(QPointF(7.25, 4.25), QPointF(7.25, 6));
    painter.fillRect(QRectF(0, 5.5, 9, 6.5), color);
    return pixmap;
}

} // namespace

// `window` and `design` are held by reference and must outlive this object; the destructor still
// writes to `design`. `output` must be callable, because the first `refresh()` already calls it.
DesignActions::DesignActions(PanelWindow& window, SoundDesign& design, OutputStateOf output, Remembered remembered,
                             Remember remember, QObject* parent)
    : QObject(parent), window_(window), design_(design), output_(std::move(output)), remember_(std::move(remember)),
      undo_(QStringLiteral("Undo")), redo_(QStringLiteral("Redo")), compare_(QStringLiteral("Compare")),
      send_(QStringLiteral("Send whole patch")), mutate_(QStringLiteral("Mutate")),
      backToSession_(QStringLiteral("Back to the last session")) {
    undo_.setShortcuts(QKeySequence::Undo);
    redo_.setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    compare_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    compare_.setCheckable(true);
    send_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mutate_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(&undo_, &QAction::triggered, this, [this] { design_.Undo(); });
    connect(&redo_, &QAction::triggered, this, [this] { design_.Redo(); });
    // Connected to `triggered`, not `toggled`: `setChecked()` in `refresh()` emits `toggled`,
    // which would start another compare.
    connect(&compare_, &QAction::triggered, this, [this] { design_.Compare(); });
    connect(&send_, &QAction::triggered, this, [this] { design_.SendWholePatch(); });
    connect(&mutate_, &QAction::triggered, this, [this] { design_.Mutate(); });
    connect(&backToSession_, &QAction::triggered, this, [this] { design_.BackToLastSession(); });
    // Belonging to the window lets the shortcuts work while no menu is open. `backToSession_` has
    // no shortcut and appears in the menu alone.
    for (QAction* action : {&undo_, &redo_, &compare_, &send_, &mutate_})
        window_.addAction(action);

    if (remembered) {
        const QVariant amount = remembered(kMutationAmountKey);
        // A saved value that matches none of the choices leaves the design's amount alone. The
        // validity test matters because a missing setting would otherwise read as 0.
        for (double choice : kMutationAmounts)
            if (amount.isValid() && amount.toInt() == Percent(choice)) design_.SetMutationAmount(choice);
        // A missing setting gives an empty list, which unlocks the groups.
        const QStringList locked = remembered(kLockedKey).toStringList();
        for (const auto& group : kLockableGroups)
            design_.SetLocked(group.frame, locked.contains(QString::fromUtf8(group.frame.data(), group.frame.size())));
    }
    // Set after the restoring above, so that runs no refresh; the first one is made by hand below.
    design_.OnChange = [this] { refresh(); };
    refresh();
    refreshTitles();
}

DesignActions::~DesignActions() {
    // The callback holds `this`, so it must go before the object does.
    design_.OnChange = nullptr;
    // The application may already be gone by now.
    if (qApp) qApp->removeEventFilter(this);
}

void DesignActions::install() { qApp->installEventFilter(this); }

void DesignActions::refreshCaption() {
    // The tail is empty until `setCaptionTail()` is called, and calling an empty `std::function`
    // throws.
    const std::string tail = tail_ ? tail_() : std::string();
    SetCaption(window_, QString::fromStdString(PanelCaption(design_.CaptionState(), output_()) + tail));
}

// An absent label means there is nothing to undo or redo: the text falls back to the bare word and
// the action is disabled, which also stops its shortcut.
void DesignActions::refresh() {
    const auto undo = design_.UndoLabel();
    undo_.setText(undo ? QStringLiteral("Undo ") + Q(*undo) : QStringLiteral("Undo"));
    undo_.setEnabled(undo.has_value());
    const auto redo = design_.RedoLabel();
    redo_.setText(redo ? QStringLiteral("Redo ") + Q(*redo) : QStringLiteral("Redo"));
    redo_.setEnabled(redo.has_value());
    compare_.setText(QStringLiteral("Compare with memory %1").arg(design_.Origin()));
    compare_.setChecked(design_.Comparing());
    refreshCaption();
}

// Brings the padlocks and accessible names in line with the locks. It may run at any time: a label
// is made at a group's first lock, then reused, hidden while unlocked and moved when the panel's
// size changes.
void DesignActions::refreshTitles() {
    for (const auto& group : kLockableGroups) {
        auto* box = qobject_cast<QGroupBox*>(window_.widget(std::string(group.frame)));
        if (!box) continue;
        const bool locked = design_.locks().locked(group.frame);
        const QString caption = QString::fromUtf8(group.caption.data(), static_cast<qsizetype>(group.caption.size()));
        // The title line has no room for words: a padlock at its right end, and words for the
        // screen reader and the tip.
        auto* sign = box->findChild<QLabel*>(QStringLiteral("lockSign"), Qt::FindDirectChildrenOnly);
        if (!sign && locked) {
            sign = new QLabel(box);
            sign->setObjectName(QStringLiteral("lockSign"));
            // The pixmap is transparent around the padlock, so the label's background hides the
            // frame line behind it.
            sign->setAutoFillBackground(true);
            sign->setToolTip(caption + QStringLiteral(" is locked: Randomize and Mutate leave it as it is"));
        }
        if (sign) {
            // At the frame's right end, as large as the panel is.
            const double scale = PanelScale(*box);
            const QSize size = kPadlockSize * scale;
            sign->setPixmap(Padlock(box->palette().color(QPalette::WindowText), scale));
            // At 100 %, with 6 and 2 left as they are, a frame 200 wide puts the label at x = 200
            // - 9 - 6 = 185, 11 wide.
            sign->setGeometry(box->width() - size.width() - Scaled(6, *box), 0, size.width() + Scaled(2, *box),
                              size.height());
            // A child added to a parent already on screen stays hidden until it is shown
            // explicitly.
            sign->setVisible(locked);
        }
        box->setAccessibleName(locked ? caption + QStringLiteral(" (locked)") : caption);
    }
}

void DesignActions::setLocked(std::string_view group, bool locked) {
    design_.SetLocked(group, locked);
    refreshTitles();
    if (!remember_) return;
    QStringList frames;
    // The whole list is rewritten from the design's locks, by frame name, which is what the
    // constructor looks up.
    for (const auto& g : kLockableGroups)
        if (design_.locks().locked(g.frame)) frames << QString::fromUtf8(g.frame.data(), g.frame.size());
    remember_(kLockedKey, frames);
}

void DesignActions::fill(QMenu& menu, const QPoint& at) {
    refresh();
    // The menu does not own these member actions, so they survive it; the submenu and its group
    // below go with the menu.
    menu.addAction(&undo_);
    menu.addAction(&redo_);
    menu.addAction(&compare_);
    menu.addAction(&send_);
    menu.addAction(&mutate_);
    if (design_.HasLastSession()) menu.addAction(&backToSession_);
    auto* amounts = menu.addMenu(QStringLiteral("Mutation amount"));
    auto* exclusive = new QActionGroup(amounts);
    for (double amount : kMutationAmounts) {
        auto* choice = amounts->addAction(QStringLiteral("%1 %").arg(Percent(amount)));
        choice->setCheckable(true);
        choice->setChecked(Percent(amount) == Percent(design_.MutationAmount()));
        exclusive->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, amount] {
            design_.SetMutationAmount(amount);
            if (remember_) remember_(kMutationAmountKey, Percent(amount));
        });
    }
    // The group under the point: its outermost frame, if that is one that locks.
    QWidget* under = window_.childAt(window_.mapFromGlobal(at));
    // Climbs from the innermost widget to the window's direct child. The result is null where the
    // point hits no child widget.
    while (under && under->parentWidget() != &window_)
        under = under->parentWidget();
    for (const auto& group : kLockableGroups) {
        if (!under || under->objectName().toStdString() != group.frame) continue;
        auto* lock = menu.addAction(QStringLiteral("Lock ") + Q(std::string(group.caption)));
        lock->setCheckable(true);
        lock->setChecked(design_.locks().locked(group.frame));
        // Connected after `setChecked()`, so showing the present state does not count as a change
        // and save it again.
        connect(lock, &QAction::toggled, this, [this, frame = group.frame](bool locked) { setLocked(frame, locked); });
    }
    menu.addSeparator();
}

void DesignActions::postTouched() {
    // Several events handled before the event loop runs again share one queued call.
    if (touchedPosted_) return;
    touchedPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before `Touched()`, so that an event arising during that call can queue
            // another.
            touchedPosted_ = false;
            design_.Touched();
        },
        Qt::QueuedConnection);
}

// Returns false on all paths: it watches events and never withholds them from the controls.
bool DesignActions::eventFilter(QObject* watched, QEvent* event) {
    // Back from another window, where another panel may have stored into the memory this one
    // came from: the caption compares afresh.
    if (watched == &window_ && event->type() == QEvent::WindowActivate) refreshCaption();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_) return false;
    // A new size of the panel: the padlocks follow their frames' ends.
    if (event->type() == QEvent::Resize && widget->findChild<QLabel*>(QStringLiteral("lockSign"))) refreshTitles();
    const std::string name = widget->objectName().toStdString();
    if (!IsPatchControl(name)) return false;
    const ControlKind kind = LayoutOf(name).kind;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so without this case the second of two
    // quick clicks would go unreported.
    case QEvent::MouseButtonDblClick:
        design_.Touching(name, kind == ControlKind::Slider    ? Touch::Held
                               : kind == ControlKind::TextBox ? Touch::Text
                                                              : Touch::Click);
        break;
    case QEvent::MouseButtonRelease:
        // The hold ends before the slider itself sees the release; the queued `Touched()` follows
        // afterwards.
        if (kind == ControlKind::Slider) design_.TouchEnded();
        break;
    case QEvent::Wheel:
        // A wheel turn has no release to end it, so it is reported like the slider's keys.
        if (kind == ControlKind::Slider) design_.Touching(name, Touch::Keys);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (kind == ControlKind::Slider && MovesSlider(key)) design_.Touching(name, Touch::Keys);
        if (kind == ControlKind::CheckBox && key == Qt::Key_Space) design_.Touching(name, Touch::Click);
        if (kind == ControlKind::TextBox) {
            // Return ends the text gesture; other keys, even those that change no text, begin or
            // continue it.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                design_.TouchEnded();
            else
                design_.Touching(name, Touch::Text);
        }
        break;
    }
    case QEvent::FocusOut:
        if (kind == ControlKind::TextBox) design_.TouchEnded();
        break;
    case QEvent::MouseMove:
    // These begin and end no gesture, but the control may change its value on them, as a check box
    // does when Space is released, so they still reach `postTouched()`.
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    // After the control has acted on the event.
    postTouched();
    return false;
}

} // namespace tambrel
