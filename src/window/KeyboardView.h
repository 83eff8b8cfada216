#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "panel/Panel.h"
#include "performance/ComputerKeys.h"
#include "performance/Keyboard.h"

namespace tambrel {

class PanelWindow;
class PianoKeyboard;

// The on-screen keyboard's readable side and the computer keyboard: keeps each key's name and
// tip on the note it plays now ("C4 (60)") and the Note Offset box's tip on the keys' range, marks
// the keys whose notes sound, and plays the keys from the computer keyboard while the panel's
// window has the keys (not in the Note Offset box, and not with Ctrl, Alt or Meta held). A bar
// under the keyboard and the keys' tips show the keys in play. Whatever takes the keys away (the
// window losing the focus, a menu, a dialog, a message window) releases the computer keys that
// are down.
class KeyboardView final : public QObject {
public:
    using Remember = std::function<void(bool playing)>;
    KeyboardView(PanelWindow& window, Panel& panel, Keyboard& keyboard, bool playing, Remember remember = {},
                 QObject* parent = nullptr);
    ~KeyboardView() override;

    // Adds the checkable "Play from the computer keyboard" to a menu.
    void fillMenu(QMenu& menu);
    ComputerKeys& computerKeys() { return computer_; }
    // The bar under the keys in play, for tests.
    QWidget* inPlayBar() const { return bar_; }

    static constexpr const char* kPlayAction = "Play from the computer keyboard";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PianoKeyboard* keys() const;
    bool inWindow(QObject* watched) const;
    bool keyEvent(QObject* watched, QKeyEvent* event);
    void setPlaying(bool playing);
    // The keys' names and tips, the Note Offset box's tip and the bar.
    void refreshNames();
    void refreshMarks();
    void refreshBar();
    // Shows the timed note changes that are due and waits for the next one.
    void showDueChanges();
    void armForDueChange();

    PanelWindow& window_;
    Keyboard& keyboard_;
    ComputerKeys computer_;
    Remember remember_;
    QPointer<QWidget> bar_;
    QMetaObject::Connection focusWatch_;
    // Wakes the thread when a timed note change is due (a step's Note Off), and only then.
    QTimer dueChange_;
};

} // namespace tambrel
