#include "app/KeySettings.h"

#include "app/Settings.h"

namespace tambrel {

namespace {
constexpr const char* kComputerKeysKey = "keyboard/computerKeysPlay";
}

bool RememberedComputerKeysPlay() {
    // The settings file keeps the word it was given; anything else reads as nothing remembered.
    const QString value = RememberedSetting(kComputerKeysKey).toString();
    return value != QLatin1String("false");
}

void RememberComputerKeysPlay(bool playing) {
    RememberSetting(kComputerKeysKey, playing ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace tambrel
