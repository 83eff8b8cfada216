/*
 * Builds the MIDI input submenu and the learn menu of each learnable control, and gives those
 * controls their tips. What a menu shows is read from the routing and the callbacks at the moment
 * it is built, and choices go back out through the same callbacks, which may be empty and are
 * tested before each call. install() puts the event filter on the controls; from then on a right
 * click runs through eventFilter to popup, at once or after the button's release.
 */
#include "window/InputActions.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include "panel/Layout.h"
#include "window/PortMenu.h"

namespace tambrel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

InputActions::InputActions(PanelWindow& window, const InputRouting& routing, InputMenuActions actions, QObject* parent)
    : QObject(parent), window_(window), routing_(routing), actions_(std::move(actions)) {}

void InputActions::install() {
    for (const auto& row : Layout()) {
        // Controls that cannot be learned get no filter and so keep their own context menus and
        // tips.
        if (!InputRouting::Learnable(row.name)) continue;
        if (QWidget* w = window_.widget(row.name)) w->installEventFilter(this);
    }
}

void InputActions::fill(QMenu& inputs) {
    // Without the callbacks the submenu is still built, with no ports listed and a default state.
    const PortLists lists = actions_.ports ? actions_.ports() : PortLists{};
    const auto current = actions_.current ? actions_.current() : std::nullopt;
    const InputState state = actions_.state ? actions_.state() : InputState{};
    auto* none = inputs.addAction(QStringLiteral("None"));
    none->setCheckable(true);
    // Judged by the status, not by the open source: while a port is waited for, "None" stays
    // unchecked even though no source may be open.
    none->setChecked(state.status == InputStatus::None);
    connect(none, &QAction::triggered, this, [this] {
        if (actions_.chooseNone) actions_.chooseNone();
    });
    const int systemsWithPorts = AddPortEntries(inputs, lists, current, this, [this](const PortRef& port) {
        if (actions_.choose) actions_.choose(port);
    });
    // The port waited for is not listed: it shows as chosen all the same.
    if (state.status == InputStatus::Waiting) {
        auto* waiting = inputs.addAction(MenuText(state.port) + QStringLiteral(" (absent)"));
        waiting->setCheckable(true);
        waiting->setChecked(true);
        waiting->setEnabled(false);
    }
    if (systemsWithPorts == 0) inputs.addAction(QStringLiteral("No MIDI ports that send"))->setEnabled(false);
    inputs.addSeparator();
    connect(inputs.addAction(QStringLiteral("Rescan")), &QAction::triggered, this, [this] {
        if (actions_.rescan) actions_.rescan();
    });
    inputs.addSeparator();
    auto* jump = inputs.addAction(QString::fromLatin1(kJumpText));
    jump->setCheckable(true);
    // Set before the connection below: toggled also fires on setChecked, which would send the
    // setting back as if the user had changed it.
    jump->setChecked(routing_.controllersJump());
    connect(jump, &QAction::toggled, this, [this](bool on) {
        if (actions_.setControllersJump) actions_.setControllersJump(on);
    });
    auto* programs = inputs.addAction(QString::fromLatin1(kProgramChangeText));
    programs->setCheckable(true);
    programs->setChecked(routing_.programChangeRecalls());
    connect(programs, &QAction::toggled, this, [this](bool on) {
        if (actions_.setProgramChangeRecalls) actions_.setProgramChangeRecalls(on);
    });
}

QMenu* InputActions::popup(const std::string& control, const QPoint& globalPos) {
    // Closing deletes the old menu (WA_DeleteOnClose); the QPointer reads as null once a menu has
    // gone.
    if (menu_) menu_->close();
    auto* menu = new QMenu(&window_);
    menu->setObjectName(QStringLiteral("ControlMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* learn = menu->addAction(QString::fromLatin1(kLearnText));
    learn->setCheckable(true);
    // Taken once, when the menu is built: it decides the check mark and also whether the entry
    // cancels or begins learning.
    const bool learning = routing_.learning() == control;
    learn->setChecked(learning);
    // Without an input nothing could be learned.
    const bool chosen = actions_.state && actions_.state().status != InputStatus::None;
    // A control that is learning keeps the entry enabled even without an input, so that learning
    // can still be cancelled.
    learn->setEnabled(chosen || learning);
    connect(learn, &QAction::triggered, this, [this, control, learning] {
        if (learning) {
            if (actions_.cancelLearn) actions_.cancelLearn();
        } else if (actions_.learn) {
            actions_.learn(control);
            // Once the menu has gone and the window has its focus back, either of which would
            // take the tip with it.
            constexpr int kAfterMenuMs = 200;
            QTimer::singleShot(kAfterMenuMs, this, [this, control] { showLearning(control); });
        }
    });
    if (const auto controller = routing_.controllerOf(control)) {
        const QString text = QStringLiteral("Forget MIDI controller (%1)").arg(Q(ControllerText(*controller)));
        connect(menu->addAction(text), &QAction::triggered, this, [this, control] {
            if (actions_.forget) actions_.forget(control);
        });
    }
    menu_ = menu;
    menu->popup(globalPos);
    return menu;
}

QString InputActions::tipOf(const std::string& control) const {
    QString tip;
    if (QWidget* w = window_.widget(control)) tip = w->toolTip();
    // The newline goes in only between two texts; a control with just one of them shows it alone.
    if (const auto note = routing_.tipOf(control)) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + Q(*note);
    return tip;
}

void InputActions::showLearning(const std::string& control) {
    QWidget* w = window_.widget(control);
    if (!w || !w->isVisible()) return;
    // Over the whole window, and for a while: the pointer is somewhere else than the control now.
    constexpr int kShownMs = 10000;
    QToolTip::showText(w->mapToGlobal(w->rect().center()), tipOf(control), &window_, window_.rect(), kShownMs);
}

bool InputActions::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    const std::string name = widget->objectName().toStdString();
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // Where the system sends the event on the press, the button is still down and the menu has
        // to wait; where it comes on the release, or from the keyboard, the menu opens now.
        const bool buttonDown = QGuiApplication::mouseButtons() & Qt::RightButton;
        if (e->reason() == QContextMenuEvent::Mouse && buttonDown) {
            // The menu comes after the button's release: on a slider the release is its Click
            // (the Click-only sliders send then), and it would fall on the menu.
            pending_ = {name, e->globalPos()};
        } else {
            popup(name, e->globalPos());
        }
        // Consumed, so that neither the control nor its parents open a menu of their own.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton || !pending_ || pending_->first != name) return false;
        // A copy, since the reset below destroys the pending pair.
        const auto [control, at] = *pending_;
        pending_.reset();
        // Queued, because the control handles this release only after the filter has returned
        // false.
        QMetaObject::invokeMethod(
            this, [this, control, at] { popup(control, at); }, Qt::QueuedConnection);
        return false;
    }
    case QEvent::ToolTip: {
        const QString tip = tipOf(name);
        // With nothing to say, the control's own handling of the event goes on.
        if (tip.isEmpty()) return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, widget);
        return true;
    }
    default:
        return false;
    }
}

} // namespace tambrel
