/*
 * Notes which widget of the panel had the focus when it moves into the box, and gives it back on
 * Return or Enter. The filter never consumes the key; it queues the focus change, which runs after
 * the box has handled the key.
 */
#include "window/NoteOffsetField.h"

#include <QApplication>
#include <QKeyEvent>

#include "window/PanelWindow.h"

namespace tambrel {

NoteOffsetField::NoteOffsetField(PanelWindow& window, QObject* parent)
    : QObject(parent), window_(window), box_(window.widget("tNoteOffset")) {
    if (!box_) return;
    box_->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Focus that comes from another window or from nowhere clears the note, and Enter then
        // falls back to the panel window.
        if (now == box_) before_ = old && old != box_ && old->window() == &window_ ? old : nullptr;
    });
}

bool NoteOffsetField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // Once the box has done with the key: the offset is the panel's by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* back = before_ && before_->isVisible() ? before_.data() : &window_;
            back->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace tambrel
