#pragma once

#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "panel/Panel.h"

namespace tambrel {

// The window "Tambrel controller": a view of the panel built from the layout table. It forwards
// the user's actions into the controls and mirrors their states back without raising handlers.
class PanelWindow final : public QWidget {
public:
    explicit PanelWindow(Panel& panel, QWidget* parent = nullptr);

    // The widget of a layout row (a control, group or array member), for tests; null if unknown.
    QWidget* widget(const std::string& name) const;

private:
    QWidget* create(const LayoutRow& entry, QWidget* parent);

    Panel& panel_;
    std::map<std::string, QWidget*> widgets_;
    // Released before the widgets go, so no control ever reaches a widget that has gone.
    std::vector<ViewConnection> views_;
};

// One look on every platform: the Fusion style, a font small enough for the fixed layout, and
// group frames whose line runs through their caption.
void ApplyPanelLook();

// Pixels of a place in twips.
QRect ToPixels(const Rect& twips);

} // namespace tambrel
