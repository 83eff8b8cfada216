/*
 * Filters the events of the whole application and picks out those for widgets of one window:
 * context menu requests and the Menu key lead to the popup, Esc to the panic action. The popup
 * builds a new menu each time, asking the supplied callbacks for the ports and further entries, so
 * the menu shows the state at the moment it opens. Callbacks that were not supplied are passed
 * over.
 */
#include "window/PanelMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>

#include "window/PortMenu.h"

namespace tambrel {

PanelMenu::PanelMenu(QWidget& window, PanelMenuActions actions, QObject* parent)
    : QObject(parent), window_(window), actions_(std::move(actions)) {}

PanelMenu::~PanelMenu() {
    // The filter may outlive the application object, in which case there is nothing left to remove
    // it from.
    if (qApp) qApp->removeEventFilter(this);
}

void PanelMenu::install() { qApp->installEventFilter(this); }

bool PanelMenu::inWindow(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // An open menu or a separate window such as a dialog is its own window(), even as a child of
    // the panel, so its keys, Esc included, are not taken here.
    return widget && widget->window() == &window_;
}

bool PanelMenu::onBackground(QWidget* widget, const QPoint& pos) const {
    const bool surface = widget == &window_ || qobject_cast<QGroupBox*>(widget) != nullptr;
    // The position is in the widget's own coordinates. A visible child under it means that the
    // click was on a control, even if the event has reached the group.
    return surface && widget->childAt(pos) == nullptr;
}

bool PanelMenu::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ContextMenu: {
        if (!inWindow(watched)) return false;
        auto* e = static_cast<QContextMenuEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (e->reason() == QContextMenuEvent::Mouse) {
            // A control that lets the event pass on to its group is not the background.
            if (!onBackground(widget, e->pos())) return false;
            popup(e->globalPos());
        } else if (!menu_) {
            popup(widget->mapToGlobal(widget->rect().center()));
        }
        return true;
    }
    case QEvent::KeyPress: {
        if (!inWindow(watched)) return false;
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Escape) {
            // Held down, Esc stops the notes once.
            if (!e->isAutoRepeat() && actions_.panic) actions_.panic();
            return true;
        }
        if (e->key() == Qt::Key_Menu) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!menu_) popup(widget->mapToGlobal(widget->rect().center()));
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

QMenu* PanelMenu::popup(const QPoint& globalPos) {
    if (menu_) menu_->close();
    auto* menu = new QMenu(&window_);
    menu->setObjectName(QStringLiteral("PanelMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries go in before the menu is shown, since its size and its place on the screen
    // depend on them.
    fill(*menu, globalPos);
    // The guarded pointer turns null when the closed menu is deleted, which is what lets the Menu
    // key open the next one.
    menu_ = menu;
    menu->popup(globalPos);
    return menu;
}

void PanelMenu::fill(QMenu& menu, const QPoint& at) {
    if (actions_.design) actions_.design(menu, at);
    fillOutputs(*menu.addMenu(QString::fromLatin1(kOutputMenu)));
    if (actions_.inputs) actions_.inputs(*menu.addMenu(QString::fromLatin1(kInputMenu)));
    // The key is named after the tab, not bound to the action: Esc in the open menu closes it.
    connect(menu.addAction(QStringLiteral("Panic: all notes off\tEsc")), &QAction::triggered, this, [this] {
        if (actions_.panic) actions_.panic();
    });
    connect(menu.addAction(QStringLiteral("MIDI monitor")), &QAction::triggered, this, [this] {
        if (actions_.showMonitor) actions_.showMonitor();
    });
    if (actions_.more) {
        menu.addSeparator();
        actions_.more(menu);
    }
}

void PanelMenu::fillOutputs(QMenu& outputs) {
    const PortLists lists = actions_.ports ? actions_.ports() : PortLists{};
    const auto current = actions_.current ? actions_.current() : std::nullopt;
    const int systemsWithPorts = AddPortEntries(outputs, lists, current, this, [this](const PortRef& port) {
        if (actions_.choosePort) actions_.choosePort(port);
    });
    // A disabled line tells the user that the list is empty, while Rescan below it stays usable.
    if (systemsWithPorts == 0) outputs.addAction(QStringLiteral("No MIDI output ports"))->setEnabled(false);
    outputs.addSeparator();
    connect(outputs.addAction(QStringLiteral("Rescan")), &QAction::triggered, this, [this] {
        if (actions_.rescan) actions_.rescan();
    });
}

} // namespace tambrel
