#include "window/PanelWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

#include "panel/ControlNames.h"
#include "window/Accessibility.h"
#include "window/CaptionLabel.h"
#include "window/MemoryButtons.h"
#include "window/PanelStyle.h"
#include "window/PianoKeyboard.h"
#include "window/Widgets.h"

namespace tambrel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr std::string_view kStepDisplay = "lStep";
constexpr std::string_view kKeyArray = "kKey";
constexpr std::string_view kMemoryArrays[] = {"kMemLoad", "kMemStore"};

bool IsMemoryButton(const LayoutRow& entry) {
    return std::ranges::find(kMemoryArrays, entry.array) != std::end(kMemoryArrays);
}

// The innermost group that holds every one of `rows`; empty for the window itself.
std::string GroupAround(const std::vector<const LayoutRow*>& rows) {
    auto holds = [](const std::string& group, std::string parent) {
        while (!parent.empty() && parent != group)
            parent = LayoutOf(parent).parent;
        return parent == group;
    };
    std::string group = rows.front()->parent;
    while (!group.empty() &&
           !std::ranges::all_of(rows, [&](const LayoutRow* row) { return holds(group, row->parent); }))
        group = LayoutOf(group).parent;
    return group;
}

Qt::CheckState ShownState(int value) {
    if (value == 0) return Qt::Unchecked;
    if (value == 1) return Qt::Checked;
    return Qt::PartiallyChecked; // a state that is neither clear nor checked
}

} // namespace

void ApplyPanelLook(int percent) {
    // A style of our own rather than a style sheet: a style sheet takes its toll on every widget
    // as it is made and drawn, and most of the start-up's memory beyond the toolkit's.
    const double scale = percent / 100.0;
    QApplication::setStyle(new PanelStyle(scale));
    QFont font = QApplication::font();
    font.setPixelSize(RoundedPixels(kFontPixels * scale));
    QApplication::setFont(font);
}

QRect ToPixels(const Rect& t) {
    return {t.left / kTwipsPerPixel, t.top / kTwipsPerPixel, t.width / kTwipsPerPixel, t.height / kTwipsPerPixel};
}

QRect ToPixels(const Rect& twips, double scale) {
    const QRect at100 = ToPixels(twips);
    auto s = [scale](int pixels) { return RoundedPixels(pixels * scale); };
    return {s(at100.left()), s(at100.top()), s(at100.width()), s(at100.height())};
}

PanelWindow::PanelWindow(Panel& panel, SentValue sentValue, QWidget* parent)
    : QWidget(parent), panel_(panel), sentValue_(std::move(sentValue)) {
    setWindowTitle(kWindowCaption);
    std::vector<const LayoutRow*> memoryRows;
    for (const auto& entry : Layout()) {
        if (IsMemoryButton(entry)) {
            memoryRows.push_back(&entry);
            continue;
        }
        if (entry.array == kKeyArray) {
            // Every key lies in the one keyboard.
            if (!keyboard_) {
                keyboard_ = new PianoKeyboard(panel_.buttonArray(kKeyArray), this);
                keyboard_->setAccessibleName(QStringLiteral("Keyboard"));
            }
            keyboard_->setKeyText(entry.index, Q(AccessibleNameOf(entry.name)), {}, {});
            widgets_[entry.name] = keyboard_;
            continue;
        }
        QWidget* parentWidget = entry.parent.empty() ? this : widgets_.at(entry.parent);
        if (QWidget* w = create(entry, parentWidget)) {
            w->setObjectName(Q(entry.name));
            if (entry.kind != ControlKind::Group) w->setAccessibleName(Q(AccessibleNameOf(entry.name)));
            widgets_[entry.name] = w;
        }
    }
    if (!memoryRows.empty()) {
        // Every memory button lies in one widget, in the group around both rows, above the groups
        // of each row.
        const std::string group = GroupAround(memoryRows);
        std::vector<ButtonArray*> arrays;
        for (const std::string_view array : kMemoryArrays)
            arrays.push_back(&panel_.buttonArray(array));
        memoryButtons_ = new MemoryButtons(std::move(arrays), group.empty() ? this : widgets_.at(group));
        memoryButtons_->setAccessibleName(QStringLiteral("Memory buttons"));
        for (const LayoutRow* row : memoryRows) {
            memoryButtons_->setButtonText(memoryButtons_->slotOf(row->array, row->index),
                                          Q(AccessibleNameOf(row->name)), {});
            widgets_[row->name] = memoryButtons_;
        }
    }
    placeAll();
    setTabOrder();
    ServePanelAccessibility(*this);
    QWidget* ende = widgets_.at("kEnde");
    ende->setFocus();
}

void PanelWindow::setTabOrder() {
    // The layout lists the groups left to right, then the sequencer, the keys and "Randomize",
    // and each group's controls top to bottom.
    QWidget* previous = widgets_.at("kEnde");
    for (const auto& entry : Layout()) {
        QWidget* w = widget(entry.name);
        // Skipped are rows without a widget, widgets that Tab does not reach, and a repeat of the
        // last widget, as when one key of the keyboard follows another.
        if (!w || w == previous || !(w->focusPolicy() & Qt::TabFocus)) continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void PanelWindow::placeAll() {
    const double scale = PanelScale(*this);
    setFixedSize(ToPixels({0, 0, kClientWidthTwips, kClientHeightTwips}, scale).size());
    if (keyboard_) keyboard_->placeAll();
    if (memoryButtons_) memoryButtons_->placeAll();
    for (const auto& entry : Layout()) {
        QWidget* w = widget(entry.name);
        if (!w || w == keyboard_ || w == memoryButtons_) continue;
        const QRect place = ToPixels(entry.place, scale);
        // A new caption then asks nothing of the frame around it.
        if (entry.kind == ControlKind::Label) w->setFixedSize(place.size());
        w->setGeometry(place);
    }
}

QWidget* PanelWindow::widget(const std::string& name) const {
    auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
}

QWidget* PanelWindow::create(const LayoutRow& entry, QWidget* parent) {
    switch (entry.kind) {
    case ControlKind::Group:
        return new QGroupBox(Q(entry.caption), parent);
    case ControlKind::Label: {
        auto& model = panel_.label(entry.name);
        if (entry.name != kStepDisplay) {
            auto* w = new QLabel(Q(entry.caption), parent);
            w->setTextFormat(Qt::PlainText);
            views_.push_back(model.observe([w, &model] { w->setText(Q(model.Caption())); }));
            return w;
        }
        // The step display changes on every step of a run: its captions are drawn once, in plain
        // text, on a background of its own, so that a new step repaints the label alone and not
        // the frame behind it. The other captions never change, and keep no pictures.
        auto* w = new CaptionLabel(Q(entry.caption), parent);
        w->setTextFormat(Qt::PlainText);
        w->setAutoFillBackground(true);
        // Its pictures cover it whole, background and all: nothing need be drawn under them.
        w->setAttribute(Qt::WA_OpaquePaintEvent);
        views_.push_back(model.observe([w, &model] { w->setText(Q(model.Caption())); }));
        return w;
    }
    case ControlKind::Slider: {
        auto& model = panel_.slider(entry.name);
        auto* w = new PanelSlider(model, parent);
        w->setSentValue([this, &model, name = entry.name] {
            const auto sent = sentValue_ ? sentValue_(name) : std::nullopt;
            return sent.value_or(model.Value());
        });
        w->setTipText(
            [w, shortName = Q(ShortNameOf(entry.name))] { return shortName + ' ' + QString::number(w->sentValue()); });
        views_.push_back(model.observe([w] { w->mirror(); }));
        return w;
    }
    case ControlKind::CheckBox: {
        auto* w = new ModelDrivenButton<QCheckBox>(Q(entry.caption), parent);
        auto& model = panel_.checkBox(entry.name);
        w->setTristate(true);
        auto mirror = [w, &model] {
            const QSignalBlocker blocker(w);
            w->setCheckState(ShownState(model.Value()));
        };
        mirror();
        views_.push_back(model.observe(mirror));
        connect(w, &QCheckBox::clicked, w, [&model] { model.userToggle(); });
        return w;
    }
    case ControlKind::OptionButton: {
        auto* w = new ModelDrivenButton<QRadioButton>(Q(entry.caption), parent);
        auto& model = panel_.option(entry.name);
        w->setAutoExclusive(false); // the model's group excludes
        auto mirror = [w, &model] {
            const QSignalBlocker blocker(w);
            w->setChecked(model.Value());
        };
        mirror();
        views_.push_back(model.observe(mirror));
        connect(w, &QRadioButton::clicked, w, [&model] { model.userClick(); });
        return w;
    }
    case ControlKind::TextBox: {
        auto* w = new QLineEdit(Q(entry.caption), parent);
        auto& model = panel_.textBox(entry.name);
        views_.push_back(model.observe([w, &model] {
            if (w->text().toStdString() == model.Text()) return;
            const QSignalBlocker blocker(w);
            w->setText(Q(model.Text()));
        }));
        connect(w, &QLineEdit::textEdited, w, [&model](const QString& text) { model.setText(text.toStdString()); });
        return w;
    }
    case ControlKind::CommandButton: {
        auto* w = new QPushButton(Q(entry.caption), parent);
        auto& model = panel_.button(entry.name);
        connect(w, &QPushButton::clicked, w, [&model] { model.userClick(); });
        return w;
    }
    case ControlKind::ArrayButton: {
        auto& array = panel_.buttonArray(entry.array);
        auto* w = new QPushButton(Q(entry.caption), parent);
        const int index = entry.index;
        connect(w, &QPushButton::clicked, w, [&array, index] { array.userClick(index); });
        return w;
    }
    case ControlKind::Timer:
        return nullptr;
    }
    return nullptr;
}

} // namespace tambrel
