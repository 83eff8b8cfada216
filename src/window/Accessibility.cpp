/*
 * Describes three kinds of panel widget to the toolkit's accessibility layer: sliders, option
 * buttons and the piano keyboard. ServePanelAccessibility installs PanelAccessible as a factory,
 * which the toolkit calls when it needs an interface for an object and which chooses a class by
 * the object's dynamic type. The interfaces keep no copy of the panel's state but read the widget
 * at each query. The keyboard's interface also makes child interfaces for its keys on demand.
 */
#include "window/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRadioButton>

#include <vector>

#include "window/DormantAccessibility.h"
#include "window/PianoKeyboard.h"
#include "window/Widgets.h"

namespace tambrel {

namespace {

class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(PanelSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // The caller turns the bare void* back into a value interface, so it must point at that base.
    // As the second base it lies at another address than `this`, hence the cast before returning.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(slider()->sentValue());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->sentValue(); }
    // The incoming number is on the scale of currentValue(), the sent one, not the slider's
    // position. A variant that cannot be read as a number arrives as 0.
    void setCurrentValue(const QVariant& value) override { slider()->setSentValueByAssistant(value.toInt()); }
    // Every slider of the panel sends numbers over its own range, an envelope slider's upside down.
    QVariant maximumValue() const override { return slider()->maximum(); }
    // No swap for a slider that sends 127 minus its value: over 0 to 127, position 0 sends 127 and
    // position 127 sends 0, so the two limits stay the same.
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    // The downcast holds because the factory makes this class only after its dynamic_cast to
    // PanelSlider succeeded. object() is null once the widget is gone, so isValid() must hold
    // before the methods above are called.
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
        // A name found by the base wins; the button's caption only fills in for an empty one.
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

class KeyboardAccessible;

// One key of the keyboard, a button of its own to assistive technology.
class KeyAccessible final : public QAccessibleInterface {
public:
    KeyAccessible(PianoKeyboard* keyboard, int slot) : keyboard_(keyboard), slot_(slot) {}

    // A key's interface can outlast its key: the QPointer empties when the keyboard is destroyed,
    // and with 25 keys left, slot 30 is no longer valid.
    bool isValid() const override { return keyboard_ && slot_ < keyboard_->keyCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return keyboard_ ? keyboard_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(keyboard_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return keyboard_->keyName(index());
        if (t == QAccessible::Description) return keyboard_->keyDescription(index());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // keyRect() answers in the keyboard's coordinates, but rect() has to be in screen
        // coordinates.
        const QRect at = keyboard_->keyRect(index());
        return {keyboard_->mapToGlobal(at.topLeft()), at.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.focusable = true;
        // The keyboard widget holds the real focus and its current key stands for it, by the same
        // test as in focusChild().
        state.focused = keyboard_->hasFocus() && keyboard_->currentKey() == index();
        state.pressed = keyboard_->isDown(index());
        state.invisible = !keyboard_->isVisible();
        return state;
    }

private:
    int index() const { return keyboard_->indexAt(slot_); }
    QPointer<PianoKeyboard> keyboard_;
    int slot_;
};

// The keyboard: a group of buttons, one for each key, the current key the one with the focus.
class KeyboardAccessible final : public QAccessibleWidget {
public:
    explicit KeyboardAccessible(PianoKeyboard* keyboard) : QAccessibleWidget(keyboard, QAccessible::Grouping) {}
    // Registered keys belong to the toolkit's cache, so they are removed by id. An id of 0 marks a
    // slot whose interface was never made.
    ~KeyboardAccessible() override {
        for (const QAccessible::Id id : keys_)
            if (id) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return keyboard()->keyCount(); }
    QAccessibleInterface* child(int slot) const override {
        if (slot < 0 || slot >= childCount()) return nullptr;
        // The list grows but never shrinks, so ids survive a change of size: from 49 keys to 25
        // and back, slot 40 yields the same interface again.
        if (keys_.size() < static_cast<std::size_t>(childCount())) keys_.resize(static_cast<std::size_t>(childCount()));
        auto& id = keys_[static_cast<std::size_t>(slot)];
        if (!id) id = QAccessible::registerAccessibleInterface(new KeyAccessible(keyboard(), slot));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int slot = 0; slot < static_cast<int>(keys_.size()); ++slot)
            if (keys_[static_cast<std::size_t>(slot)] &&
                QAccessible::accessibleInterface(keys_[static_cast<std::size_t>(slot)]) == child)
                return slot;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // keyAt() gives a key index, negative where there is no key, while children are counted by
        // slot, hence slotOf().
        const int index = keyboard()->keyAt(keyboard()->mapFromGlobal(QPoint(x, y)));
        return index < 0 ? nullptr : child(keyboard()->slotOf(index));
    }
    QAccessibleInterface* focusChild() const override {
        return keyboard()->hasFocus() ? child(keyboard()->slotOf(keyboard()->currentKey())) : nullptr;
    }

private:
    PianoKeyboard* keyboard() const { return static_cast<PianoKeyboard*>(object()); }
    mutable std::vector<QAccessible::Id> keys_;
};

QAccessibleInterface* PanelAccessible(const QString&, QObject* object) {
    if (AccessibilityDormant()) return nullptr; // a stand-in for now
    if (auto* slider = dynamic_cast<PanelSlider*>(object)) return new SliderAccessible(slider);
    if (auto* option = dynamic_cast<PanelOption*>(object)) return new OptionAccessible(option);
    if (auto* keyboard = dynamic_cast<PianoKeyboard*>(object)) return new KeyboardAccessible(keyboard);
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
        if (!dynamic_cast<PanelSlider*>(w) && !dynamic_cast<PanelOption*>(w) && !dynamic_cast<PianoKeyboard*>(w))
            continue;
        // The toolkit caches one interface per object, so a generic one made early would stay in
        // use. Deleting a keyboard's interface takes its registered keys along.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void TellAssistantsTheValue(PanelSlider& slider) {
    if (!QAccessible::isActive()) return;
    // Carries the sent number, as currentValue() does, so that the announcement and a later query
    // agree.
    QAccessibleValueChangeEvent event(&slider, slider.sentValue());
    QAccessible::updateAccessibility(&event);
}

} // namespace tambrel
