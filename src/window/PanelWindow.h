#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/Panel.h"

namespace tambrel {

class MemoryButtons;
class PianoKeyboard;

// The window "Tambrel controller": a view of the panel built from the layout table. It forwards
// the user's actions into the controls and mirrors their states back without raising handlers.
class PanelWindow final : public QWidget {
public:
    // The number that a control's message carries, for the tip over a slider; empty for a control
    // that sends nothing (the tip then shows the slider's own value).
    using SentValue = std::function<std::optional<int>(std::string_view control)>;

    explicit PanelWindow(Panel& panel, SentValue sentValue = {}, QWidget* parent = nullptr);

    // The widget of a layout row (a control, group or array member), for tests; null if unknown.
    QWidget* widget(const std::string& name) const;
    // The panel it shows.
    Panel& panel() const { return panel_; }
    // The on-screen keyboard, which draws every key of the key array ("kKey(N)" names it too).
    PianoKeyboard* keyboard() const { return keyboard_; }
    // The Recall and Store buttons, drawn in one widget ("kMemLoad(N)" and "kMemStore(N)" name it
    // too).
    MemoryButtons* memoryButtons() const { return memoryButtons_; }
    // Puts every control at its place of the layout, at the scale of the window's style (after
    // the panel's size changed).
    void placeAll();

private:
    QWidget* create(const LayoutRow& entry, QWidget* parent);
    // After "Ende", which has the first focus: through the groups left to right, top to bottom.
    void setTabOrder();

    Panel& panel_;
    SentValue sentValue_;
    PianoKeyboard* keyboard_ = nullptr;
    MemoryButtons* memoryButtons_ = nullptr;
    std::map<std::string, QWidget*> widgets_;
    // Released before the widgets go, so no control ever reaches a widget that has gone.
    std::vector<ViewConnection> views_;
};

// One look on every platform: the Fusion style, a font small enough for the fixed layout, and
// group frames whose line runs through their caption; at `percent` of its size, style and font.
void ApplyPanelLook(int percent = 100);
inline constexpr int kFontPixels = 11; // at 100 %

// Pixels of a place in twips.
QRect ToPixels(const Rect& twips);
// The same at `scale` times its size: the pixels at 100 %, scaled.
QRect ToPixels(const Rect& twips, double scale);

} // namespace tambrel
