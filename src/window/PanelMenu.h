#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "midi/PortSystem.h"

namespace tambrel {

// What the panel's context menu offers, as the application provides it.
struct PanelMenuActions {
    std::function<PortLists()> ports;                // as last seen
    std::function<std::optional<PortRef>()> current; // the open port, if any
    std::function<void(const PortRef&)> choosePort;
    std::function<void()> rescan;
    std::function<void()> panic;
    std::function<void()> showMonitor;
    // Further entries, added at the end of the menu.
    std::function<void(QMenu&)> more;
    // Sound design's entries, first in the menu, for the point of the screen the menu is for.
    std::function<void(QMenu&, const QPoint& at)> design = {};
    // The MIDI input's submenu, after the output's.
    std::function<void(QMenu&)> inputs = {};
};

// The panel's context menu and its keys, kept out of the window's own code: the right mouse
// button on the window's background or on a group frame and the Menu key open the menu; Esc
// anywhere in the window is Panic. Watches the application's events for those of the window, so
// widgets added to the window later are covered too; the right button on a control (a key of the
// keyboard, a slider) stays the control's.
class PanelMenu final : public QObject {
public:
    PanelMenu(QWidget& window, PanelMenuActions actions, QObject* parent = nullptr);
    ~PanelMenu() override;

    // Starts watching the application's events.
    void install();
    // Builds the menu and pops it up at a point of the screen, without waiting for a choice.
    QMenu* popup(const QPoint& globalPos);
    // The menu that is up, if any (for tests).
    QMenu* menu() const { return menu_; }

    static constexpr const char* kOutputMenu = "MIDI output";
    static constexpr const char* kInputMenu = "MIDI input";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inWindow(QObject* watched) const;
    bool onBackground(QWidget* widget, const QPoint& pos) const;
    void fill(QMenu& menu, const QPoint& at);
    void fillOutputs(QMenu& outputs);

    QWidget& window_;
    PanelMenuActions actions_;
    QPointer<QMenu> menu_;
};

} // namespace tambrel
