#include "window/MemoryButtons.h"

#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <utility>

#include "window/PanelStyle.h"
#include "window/PanelWindow.h"
#include "window/Widgets.h"

namespace tambrel {

namespace {

// The mark of the memory the panel came from: its number in this colour rather than bold (a bold
// face would be one more font to load), and a bar along the foot of its button.
constexpr QRgb kMarkColour = 0x3D6FB6;
constexpr int kMarkHeight = 2;
constexpr int kMarkInset = 4;

// Where `row` lies in `group`, one of its groups, at `scale`: each group's place scaled on its own,
// as the widgets of the groups between them are placed.
QRect PixelsIn(const LayoutRow& row, const std::string& group, double scale) {
    QRect at = ToPixels(row.place, scale);
    for (std::string parent = row.parent; !parent.empty() && parent != group; parent = LayoutOf(parent).parent)
        at.translate(ToPixels(LayoutOf(parent).place, scale).topLeft());
    return at;
}

} // namespace

MemoryButtons::MemoryButtons(std::vector<ButtonArray*> arrays, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MemoryButtons"));
    setFocusPolicy(Qt::StrongFocus);
    // The style draws a plain button under the pointer with a look of its own.
    setAttribute(Qt::WA_Hover);
    for (const auto& row : Layout())
        for (ButtonArray* array : arrays)
            if (row.array == array->name()) buttons_.push_back({&row, array, {}, {}, {}});
    placeAll();
}

void MemoryButtons::placeAll() {
    const double scale = PanelScale(*this);
    const std::string group = parentWidget() ? parentWidget()->objectName().toStdString() : std::string();
    QRect all;
    for (auto& button : buttons_) {
        button.at = PixelsIn(*button.row, group, scale);
        all = all.united(button.at);
    }
    QRegion buttonsOnly;
    for (auto& button : buttons_) {
        button.at.translate(-all.topLeft());
        buttonsOnly += button.at;
    }
    setGeometry(all);
    // The gaps between the buttons are their groups': a click there is on the group.
    setMask(buttonsOnly);
    update();
}

int MemoryButtons::slotOf(std::string_view array, int index) const {
    for (std::size_t slot = 0; slot < buttons_.size(); ++slot)
        if (buttons_[slot].array->name() == array && buttons_[slot].row->index == index) return static_cast<int>(slot);
    return -1;
}

QRect MemoryButtons::buttonRect(int slot) const { return slot >= 0 && slot < buttonCount() ? at(slot).at : QRect(); }

int MemoryButtons::buttonAt(QPoint point) const {
    for (int slot = 0; slot < buttonCount(); ++slot)
        if (at(slot).at.contains(point)) return slot;
    return -1;
}

void MemoryButtons::setButtonText(int slot, const QString& name, const QString& description) {
    if (slot < 0 || slot >= buttonCount()) return;
    auto& button = buttons_[static_cast<std::size_t>(slot)];
    const bool renamed = button.name != name;
    const bool described = button.description != description;
    button.name = name;
    button.description = description;
    if (renamed) TellAssistants(*this, slot, QAccessible::NameChanged);
    if (described) TellAssistants(*this, slot, QAccessible::DescriptionChanged);
}

void MemoryButtons::setMarked(int slot) {
    if (slot == marked_) return;
    updateButton(std::exchange(marked_, slot));
    updateButton(slot);
}

QRect MemoryButtons::markRect() const {
    if (marked_ < 0 || marked_ >= buttonCount()) return {};
    const QRect button = at(marked_).at;
    const int inset = Scaled(kMarkInset, *this);
    return {button.left() + inset, button.bottom() - inset + 1, button.width() - 2 * inset, Scaled(kMarkHeight, *this)};
}

void MemoryButtons::setCurrentButton(int slot) {
    if (slot < 0 || slot >= buttonCount() || slot == current_) return;
    // Space held on a plain button is let go without a click when the focus moves on.
    if (spacePressed_) {
        spacePressed_ = false;
        setDown(-1);
    }
    updateButton(std::exchange(current_, slot));
    updateButton(slot);
    if (hasFocus()) TellAssistants(*this, slot, QAccessible::Focus);
}

void MemoryButtons::pressButton(int slot) {
    if (slot < 0 || slot >= buttonCount()) return;
    const Button& button = at(slot);
    button.array->userClick(button.row->index);
}

void MemoryButtons::updateButton(int slot) {
    if (slot >= 0 && slot < buttonCount()) update(at(slot).at);
}

void MemoryButtons::setDown(int slot) {
    if (slot == down_) return;
    const int before = std::exchange(down_, slot);
    for (const int changed : {before, slot}) {
        if (changed < 0) continue;
        updateButton(changed);
        if (QAccessible::isActive()) {
            QAccessible::State pressed;
            pressed.pressed = true;
            QAccessibleStateChangeEvent event(this, pressed);
            event.setChild(changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void MemoryButtons::setHovered(int slot) {
    if (slot == hovered_) return;
    updateButton(std::exchange(hovered_, slot));
    updateButton(slot);
}

bool MemoryButtons::event(QEvent* event) {
    if (TakesTheMouse(*event) && mousePressed_ >= 0) {
        // Its release will never come: the button goes up without a click.
        mousePressed_ = -1;
        if (!spacePressed_) setDown(-1);
        setHovered(-1);
    }
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // A plain button that the mouse holds keeps the pointer until it is let go, wherever the
        // pointer goes.
        setHovered(mousePressed_ >= 0 ? mousePressed_
                                      : buttonAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
        if (mousePressed_ < 0) setHovered(-1);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MemoryButtons::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    for (int slot = 0; slot < buttonCount(); ++slot)
        if (region.intersects(at(slot).at)) paintButton(painter, slot);
}

void MemoryButtons::paintButton(QPainter& painter, int slot) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = at(slot).at;
    option.text = QString::fromStdString(at(slot).row->caption);
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (slot == current_ && hasFocus()) option.state |= QStyle::State_HasFocus;
    if (slot == hovered_) option.state |= QStyle::State_MouseOver;
    option.state |= slot == down_ ? QStyle::State_Sunken : QStyle::State_Raised;
    const bool marked = slot == marked_;
    if (marked) option.palette.setColor(QPalette::ButtonText, QColor(kMarkColour));
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    if (marked) painter.fillRect(markRect(), QColor(kMarkColour));
}

void MemoryButtons::mousePressEvent(QMouseEvent* event) {
    const int slot = buttonAt(event->position().toPoint());
    // Any button of the mouse gives a plain button the focus; only the left one presses it.
    if (slot >= 0 && hasFocus()) {
        if (slot == current_)
            TellAssistants(*this, slot, QAccessible::Focus);
        else
            setCurrentButton(slot);
    }
    if (event->button() != Qt::LeftButton || slot < 0 || mousePressed_ >= 0) return event->ignore();
    mousePressed_ = slot;
    setDown(slot);
    event->accept();
}

void MemoryButtons::mouseMoveEvent(QMouseEvent* event) {
    if (mousePressed_ < 0 || !(event->buttons() & Qt::LeftButton)) return event->ignore();
    // Down while the pointer is on it, as a plain button is.
    setDown(at(mousePressed_).at.contains(event->position().toPoint()) ? mousePressed_ : -1);
    event->accept();
}

void MemoryButtons::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || mousePressed_ < 0) return event->ignore();
    const int slot = std::exchange(mousePressed_, -1);
    const bool on = at(slot).at.contains(event->position().toPoint());
    setDown(-1);
    setHovered(buttonAt(event->position().toPoint()));
    event->accept();
    if (on) pressButton(slot);
}

void MemoryButtons::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (!event->isAutoRepeat() && mousePressed_ < 0) {
            spacePressed_ = true;
            setDown(current_);
        }
        return event->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return pressButton(current_);
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return event->accept();
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return event->accept();
    default:
        return QWidget::keyPressEvent(event);
    }
}

void MemoryButtons::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Select) return QWidget::keyReleaseEvent(event);
    event->accept();
    if (event->isAutoRepeat() || !spacePressed_) return;
    spacePressed_ = false;
    const int slot = down_;
    setDown(-1);
    pressButton(slot);
}

bool MemoryButtons::focusNextPrevChild(bool next) {
    // The Tab key goes from one button to the next, and on beyond the last.
    const int slot = current_ + (next ? 1 : -1);
    if (hasFocus() && slot >= 0 && slot < buttonCount()) {
        // As the focus moving by the keys from one plain button to another: the window shows
        // where the focus is from now on.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        setCurrentButton(slot);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void MemoryButtons::focusInEvent(QFocusEvent* event) {
    // Tabbing in comes to the first button, tabbing back to the last.
    if (event->reason() == Qt::TabFocusReason) current_ = 0;
    if (event->reason() == Qt::BacktabFocusReason) current_ = buttonCount() - 1;
    QWidget::focusInEvent(event);
    // A click tells the button it went down on.
    if (event->reason() != Qt::MouseFocusReason) TellAssistants(*this, current_, QAccessible::Focus);
}

void MemoryButtons::focusOutEvent(QFocusEvent* event) {
    if (spacePressed_) {
        spacePressed_ = false;
        setDown(mousePressed_);
    }
    QWidget::focusOutEvent(event);
}

} // namespace tambrel
