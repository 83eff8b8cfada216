#pragma once

#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "midi/PortSystem.h"

namespace tambrel {

// A name as a menu shows it: an ampersand is itself, not the mark of a shortcut.
QString MenuText(const std::string& name);

// The ports of every MIDI system, one checkable entry each, the current one checked, under a
// section per system when more than one has ports; `choose` runs with the port the user picks.
// Returns how many systems had ports.
int AddPortEntries(QMenu& menu, const PortLists& lists, const std::optional<PortRef>& current, QObject* context,
                   const std::function<void(const PortRef&)>& choose);

} // namespace tambrel
