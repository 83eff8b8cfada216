#include "app/OutputSettings.h"

#include <QSettings>

namespace tambrel {

namespace {

constexpr const char* kOrganization = "Tambrel";
constexpr const char* kApplication = "Tambrel controller";
constexpr const char* kOutputKey = "output";

} // namespace

OutputChoice RememberedOutput() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication);
    if (settings.status() != QSettings::NoError) return {};
    const QVariant value = settings.value(kOutputKey);
    if (value.typeId() != QMetaType::QString) return {};
    const std::string name = value.toString().trimmed().toStdString();
    if (name.empty()) return {};
    // Always a name: a port chosen in the menu is remembered by what the user sees, never by number.
    return {name, std::nullopt};
}

void RememberOutput(const std::string& portName) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication);
    settings.setValue(kOutputKey, QString::fromStdString(portName));
    settings.sync();
}

} // namespace tambrel
