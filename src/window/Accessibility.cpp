#include "window/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRadioButton>

#include <vector>

#include "window/DormantAccessibility.h"
#include "window/DrawnButtons.h"
#include "window/Widgets.h"

namespace tambrel {

namespace {

class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(PanelSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(slider()->sentValue());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->sentValue(); }
    void setCurrentValue(const QVariant& value) override { slider()->setSentValueByAssistant(value.toInt()); }
    // Every slider of the panel sends numbers over its own range, an envelope slider's upside down.
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    PanelSlider* slider() const { return static_cast<PanelSlider*>(object()); }
};

using PanelOption = ModelDrivenButton<QRadioButton>;

class OptionAccessible final : public QAccessibleWidget {
public:
    explicit OptionAccessible(PanelOption* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    QString text(QAccessible::Text t) const override {
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? button()->text() : text;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    PanelOption* button() const { return static_cast<PanelOption*>(object()); }
};

// One button that a widget draws itself, a button of its own to assistive technology.
class DrawnButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DrawnButtonAccessible(QWidget* widget, int slot) : widget_(widget), slot_(slot) {}

    bool isValid() const override { return buttons() && slot_ < buttons()->buttonCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return buttons()->buttonName(slot_);
        if (t == QAccessible::Description) return buttons()->buttonDescription(slot_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect at = buttons()->buttonRect(slot_);
        return {widget_->mapToGlobal(at.topLeft()), at.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.focusable = true;
        state.focused = widget_->hasFocus() && buttons()->currentButton() == slot_;
        state.pressed = buttons()->buttonDown(slot_);
        state.invisible = !widget_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && isValid() && buttons()->pressable())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid()) buttons()->pressButton(slot_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    DrawnButtons* buttons() const { return dynamic_cast<DrawnButtons*>(widget_.data()); }
    QPointer<QWidget> widget_;
    int slot_;
};

// A widget that draws its buttons (the keyboard, the memory buttons): a group of buttons, the
// current one the one with the focus.
class DrawnButtonsAccessible final : public QAccessibleWidget {
public:
    DrawnButtonsAccessible(QWidget* widget, DrawnButtons* buttons)
        : QAccessibleWidget(widget, QAccessible::Grouping), buttons_(buttons) {}
    ~DrawnButtonsAccessible() override {
        for (const QAccessible::Id id : children_)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return buttons_->buttonCount(); }
    QAccessibleInterface* child(int slot) const override {
        if (slot < 0 || slot >= childCount()) return nullptr;
        if (children_.size() < static_cast<std::size_t>(childCount()))
            children_.resize(static_cast<std::size_t>(childCount()));
        auto& id = children_[static_cast<std::size_t>(slot)];
        if (!id) id = QAccessible::registerAccessibleInterface(new DrawnButtonAccessible(widget(), slot));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int slot = 0; slot < static_cast<int>(children_.size()); ++slot)
            if (children_[static_cast<std::size_t>(slot)] &&
                QAccessible::accessibleInterface(children_[static_cast<std::size_t>(slot)]) == child)
                return slot;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int slot = buttons_->buttonAt(widget()->mapFromGlobal(QPoint(x, y)));
        return slot < 0 ? nullptr : child(slot);
    }
    QAccessibleInterface* focusChild() const override {
        return widget()->hasFocus() ? child(buttons_->currentButton()) : nullptr;
    }

private:
    DrawnButtons* buttons_;
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* PanelAccessible(const QString&, QObject* object) {
    if (AccessibilityDormant()) return nullptr; // a stand-in for now
    if (auto* slider = dynamic_cast<PanelSlider*>(object)) return new SliderAccessible(slider);
    if (auto* option = dynamic_cast<PanelOption*>(object)) return new OptionAccessible(option);
    if (auto* drawn = dynamic_cast<DrawnButtons*>(object))
        if (auto* widget = qobject_cast<QWidget*>(object)) return new DrawnButtonsAccessible(widget, drawn);
    return nullptr;
}

} // namespace

void ServePanelAccessibility(QWidget& window) {
    static const bool installed = [] {
        QAccessible::installFactory(&PanelAccessible);
        return true;
    }();
    (void)installed;
    // While assistive technology listens, a control's interface can be made as the toolkit builds
    // its base, before it is the panel's: the next query makes it afresh.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!dynamic_cast<PanelSlider*>(w) && !dynamic_cast<PanelOption*>(w) && !dynamic_cast<DrawnButtons*>(w))
            continue;
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void TellAssistantsTheValue(PanelSlider& slider) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(&slider, slider.sentValue());
    QAccessible::updateAccessibility(&event);
}

} // namespace tambrel
