#include "window/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRadioButton>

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

QAccessibleInterface* PanelAccessible(const QString&, QObject* object) {
    if (auto* slider = dynamic_cast<PanelSlider*>(object)) return new SliderAccessible(slider);
    if (auto* option = dynamic_cast<PanelOption*>(object)) return new OptionAccessible(option);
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
        if (!dynamic_cast<PanelSlider*>(w) && !dynamic_cast<PanelOption*>(w)) continue;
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
