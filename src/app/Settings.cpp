#include "app/Settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tambrel {

namespace {

constexpr const char* kOrganization = "Tambrel";
constexpr const char* kApplication = "Tambrel controller";
constexpr const char* kOutputKey = "output";
constexpr const char* kSizeKey = "window/size";

// The user's settings file: `Tambrel/Tambrel controller.ini` in the user's configuration folder.
QString SettingsStem() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' + kOrganization + '/' +
           kApplication;
}
QString SettingsPath() { return SettingsStem() + ".ini"; }

// Whether the settings file may be opened: absent, or a plain file. Anything else (a pipe, a
// device, a folder) would hold the start up or is not ours to read or replace.
bool Usable(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

} // namespace

QVariant RememberedSetting(const char* key) {
    const QString path = SettingsPath();
    if (!QFileInfo(path).isFile()) return {};
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return {};
    return settings.value(key);
}

void RememberSetting(const char* key, const QVariant& value) {
    const QString path = SettingsPath();
    if (!Usable(path)) return;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

std::string SessionPath() { return (SettingsStem() + ".session").toStdString(); }

int RememberedPanelSize() {
    bool ok = false;
    const int percent = RememberedSetting(kSizeKey).toString().toInt(&ok);
    return ok ? percent : 100;
}

void RememberPanelSize(int percent) { RememberSetting(kSizeKey, percent); }

OutputChoice RememberedPortName(const char* key) {
    const QVariant value = RememberedSetting(key);
    if (value.typeId() != QMetaType::QString) return {};
    const std::string name = value.toString().trimmed().toStdString();
    if (name.empty()) return {};
    // Always a name: a port chosen in the menu is remembered by what the user sees, never by number.
    return {name, std::nullopt};
}

OutputChoice RememberedOutput() { return RememberedPortName(kOutputKey); }

void RememberOutput(const std::string& portName) { RememberSetting(kOutputKey, QString::fromStdString(portName)); }

} // namespace tambrel
