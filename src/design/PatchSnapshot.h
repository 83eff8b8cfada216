#pragma once

#include <optional>
#include <string_view>

#include "memory/PatchRecord.h"
#include "midi/Midi.h"
#include "panel/Panel.h"

namespace tambrel {

// The patch as the panel shows it: the 48 numbers that a memory holds, in the bank's record
// (whose reserved words a snapshot leaves zero).
using PatchSnapshot = PatchRecord;

PatchSnapshot SnapshotOf(const Panel& panel);
// Whether two records hold the same patch; the reserved words do not count.
bool SamePatch(const PatchRecord& a, const PatchRecord& b);
// Whether `control`'s number differs between the two records.
bool Differs(const PatchRecord& a, const PatchRecord& b, std::string_view control);
// The first control, in the recall order (the "Global" group's before the oscillators' it sets),
// whose number differs between the two records; none when they hold the same patch.
std::optional<std::string_view> FirstDifference(const PatchRecord& a, const PatchRecord& b);

// Sets the panel as a Recall does: the 48 controls in the recall order, each control that changes
// sending its message (the "Global" linking included), then the whole patch once more, so the
// synthesizer ends holding exactly what the panel shows. No pointer change, no pending events.
void SetPanelAsRecallDoes(Panel& panel, Midi& midi, const PatchRecord& patch);

} // namespace tambrel
