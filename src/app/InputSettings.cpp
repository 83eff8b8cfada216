/*
 * Saves the input's port and routing as settings and restores them. RememberRouting() writes each
 * binding as text and the switches as words; TakeRememberedRouting() reads the same forms back, so
 * a change of format has to be made in both.
 */
#include "app/InputSettings.h"

#include <QStringList>

#include "app/Settings.h"

namespace tambrel {

namespace {

constexpr const char* kPortKey = "input/port";
constexpr const char* kBindingsKey = "input/bindings";
constexpr const char* kJumpKey = "input/controllersJump";
constexpr const char* kProgramChangeKey = "input/programChange";

// The settings file keeps the word it was given; anything else reads as `otherwise`.
bool RememberedSwitch(const char* key, bool otherwise) {
    const QString value = RememberedSetting(key).toString();
    if (value == QLatin1String("true")) return true;
    if (value == QLatin1String("false")) return false;
    return otherwise;
}

QString SwitchWord(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

OutputChoice RememberedInput() { return RememberedPortName(kPortKey); }

void RememberInput(const std::string& portName) { RememberSetting(kPortKey, QString::fromStdString(portName)); }

// The switches' setters call SettingsChanged. A handler that writes the routing there would
// replace the Program Change setting before it is read below, so this belongs before such a
// handler is attached.
void TakeRememberedRouting(InputControl& input) {
    std::vector<Binding> bindings;
    for (const QString& entry : RememberedSetting(kBindingsKey).toStringList()) {
        const qsizetype equals = entry.indexOf('=');
        // In "sCutoff=CC 74" the sign is at 7, which leaves "sCutoff" and "CC 74". No sign gives
        // -1 and an empty name gives 0; both entries are skipped.
        if (equals <= 0) continue;
        const std::string control = entry.left(equals).trimmed().toStdString();
        const auto controller = ControllerFromText(entry.mid(equals + 1).trimmed().toStdString());
        // An entry that cannot be used is dropped alone; the others still count.
        if (controller && InputRouting::Learnable(control)) bindings.push_back({control, *controller});
    }
    input.setBindings(bindings);
    input.setControllersJump(RememberedSwitch(kJumpKey, false));
    input.setProgramChangeRecalls(RememberedSwitch(kProgramChangeKey, true));
}

void RememberRouting(const InputRouting& routing) {
    QStringList bindings;
    for (const auto& b : routing.bindings())
        bindings << QString::fromStdString(b.control + "=" + ControllerText(b.controller));
    RememberSetting(kBindingsKey, bindings);
    RememberSetting(kJumpKey, SwitchWord(routing.controllersJump()));
    RememberSetting(kProgramChangeKey, SwitchWord(routing.programChangeRecalls()));
}

} // namespace tambrel
