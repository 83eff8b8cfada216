#pragma once

#include <QKeyEvent>
#include <QString>

#include <optional>

namespace tambrel {

// The place on the computer keyboard where a key event's key lies, named by the character that a US
// keyboard carries there, for the places the keyboard plays: by the key's scan code (or the
// native virtual key where the window system names keys that way), so that every layout plays the
// same places; by the key's letter or digit only where the window system gives neither.
// `platform` is the toolkit's platform name ("xcb", "wayland", "windows", "cocoa", ...).
std::optional<char> KeyPlaceOf(const QKeyEvent& event, const QString& platform);

} // namespace tambrel
