#pragma once

#include <QString>
#include <QVariant>

#include <string>

#include "midi/OutputPort.h"

namespace tambrel {

// The user's settings of the panel, kept in one small file of the user's configuration folder.
// A missing or damaged file, or a value of the wrong type, reads as nothing remembered; each
// subsystem reads and writes its own keys through these two.
QVariant RememberedSetting(const char* key);
void RememberSetting(const char* key, const QVariant& value);

// A port remembered under `key` by its name; nothing chosen when there is none.
OutputChoice RememberedPortName(const char* key);

// The file of the panel's session, beside the settings file.
std::string SessionPath();

// The panel's size in per cent, as last chosen in the menu; 100 when none was.
int RememberedPanelSize();
void RememberPanelSize(int percent);

// The port chosen in the menu, remembered by its name for the next start.
OutputChoice RememberedOutput();
void RememberOutput(const std::string& portName);

} // namespace tambrel
