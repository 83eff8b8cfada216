/*
 * Fills a menu with the MIDI ports of each system and hands the picked one to a callback.
 */
#include "window/PortMenu.h"

namespace tambrel {

// "A & B" becomes "A && B", which the menu draws with a single ampersand.
QString MenuText(const std::string& name) { return QString::fromStdString(name).replace('&', QStringLiteral("&&")); }

int AddPortEntries(QMenu& menu, const PortLists& lists, const std::optional<PortRef>& current, QObject* context,
                   const std::function<void(const PortRef&)>& choose) {
    int systemsWithPorts = 0;
    for (const auto& system : lists)
        systemsWithPorts += system.ports.empty() ? 0 : 1;
    for (std::size_t s = 0; s < lists.size(); ++s) {
        const auto& system = lists[s];
        if (system.ports.empty()) continue;
        if (systemsWithPorts > 1) menu.addSection(QString::fromStdString(system.system));
        for (std::size_t i = 0; i < system.ports.size(); ++i) {
            const PortRef port{s, i, system.ports[i]};
            auto* action = menu.addAction(MenuText(port.name));
            action->setCheckable(true);
            // Matched by system and name, not by the port's position in its list.
            action->setChecked(current && current->system == s && current->name == port.name);
            // The callback and port are copied, as the click comes after this function has
            // returned; the connection ends with context.
            QObject::connect(action, &QAction::triggered, context, [choose, port] {
                if (choose) choose(port);
            });
        }
    }
    return systemsWithPorts;
}

} // namespace tambrel
