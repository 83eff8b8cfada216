#pragma once

#include <QMenu>
#include <QObject>
#include <QSize>

#include <functional>

namespace tambrel {

class PanelWindow;

// The sizes the panel is offered at, in per cent of the layout's own.
inline constexpr int kPanelSizes[] = {100, 125, 150, 200};

// One of the sizes; 100 for any other number (a damaged setting).
int KnownPanelSize(int percent);
// The largest of the sizes, up to `percent`, at which a window of `size` at 100 % fits into `screen`.
int FittingPanelSize(int percent, const QSize& size, const QSize& screen);

// "Size": the whole window at 100, 125, 150 or 200 %, with its fonts, every place of the layout
// and every measure of its look scaled, for screens of many pixels. The choice is remembered.
class PanelSize final : public QObject {
public:
    using Remember = std::function<void(int percent)>;
    // The window is shown at `percent` already (the look applied before it was built).
    PanelSize(PanelWindow& window, int percent, Remember remember = {}, QObject* parent = nullptr);

    // Adds the "Size" submenu to a menu; a size at which the window would not fit on its screen is
    // not offered.
    void fillMenu(QMenu& menu);
    // Whether the window at `percent` fits on the screen it is on.
    bool fits(int percent) const;
    void setSize(int percent);
    int size() const { return percent_; }

    static constexpr const char* kMenu = "Size";

private:
    PanelWindow& window_;
    int percent_;
    Remember remember_;
};

} // namespace tambrel
