#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "midi/InputPort.h"
#include "sound/InputRouting.h"
#include "window/PanelWindow.h"

namespace tambrel {

// What the MIDI input's menu entries do, as the application provides it.
struct InputMenuActions {
    std::function<PortLists()> ports;                // the sources as last seen
    std::function<std::optional<PortRef>()> current; // the open source, if any
    std::function<InputState()> state;
    std::function<void(const PortRef&)> choose;
    std::function<void()> chooseNone;
    std::function<void()> rescan;
    std::function<void(const std::string& control)> learn;
    std::function<void()> cancelLearn;
    std::function<void(const std::string& control)> forget;
    std::function<void(bool)> setControllersJump;
    std::function<void(bool)> setProgramChangeRecalls;
};

// The window's side of the MIDI input: the "MIDI input" submenu of the panel's menu (the sources,
// "None", "Rescan", "Controllers jump", Program Change), the menu of each control a controller can
// be learned for ("Learn MIDI controller", "Forget MIDI controller (CC 74)"), and the controls'
// tips, which name their controller and tell where a waiting control picks up.
class InputActions final : public QObject {
public:
    InputActions(PanelWindow& window, const InputRouting& routing, InputMenuActions actions, QObject* parent = nullptr);

    // Starts watching the learnable controls for their menus and tips.
    void install();
    // The "MIDI input" submenu.
    void fill(QMenu& inputs);
    // The menu of a control, popped up at a point of the screen without waiting for a choice.
    QMenu* popup(const std::string& control, const QPoint& globalPos);
    // The control menu that is up, if any (for tests).
    QMenu* menu() const { return menu_; }
    // The tip of a control as it shows now: its own tip and what it has of the input.
    QString tipOf(const std::string& control) const;
    // A control began to learn: its tip says so at once, where the control is.
    void showLearning(const std::string& control);

    static constexpr const char* kLearnText = "Learn MIDI controller";
    static constexpr const char* kJumpText = "Controllers jump";
    static constexpr const char* kProgramChangeText = "Program Change recalls memories";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelWindow& window_;
    const InputRouting& routing_;
    InputMenuActions actions_;
    QPointer<QMenu> menu_;
    // A control's menu waits for the right button's release, which a slider takes as its Click.
    std::optional<std::pair<std::string, QPoint>> pending_;
};

} // namespace tambrel
