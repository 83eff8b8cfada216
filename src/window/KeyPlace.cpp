#include "window/KeyPlace.h"

#include <array>
#include <utility>

namespace tambrel {

namespace {

// The PC keyboard's scan codes of the places, as Linux numbers its keys too.
constexpr std::array<std::pair<quint32, char>, 31> kScanCodes{{
    {3, '2'},  {4, '3'},  {6, '5'},  {7, '6'},  {8, '7'},  {10, '9'}, {11, '0'}, {12, '-'},
    {13, '='}, {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'},
    {23, 'I'}, {24, 'O'}, {25, 'P'}, {31, 'S'}, {32, 'D'}, {34, 'G'}, {35, 'H'}, {36, 'J'},
    {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},
}};

// The native virtual keys of the places on a Mac.
constexpr std::array<std::pair<quint32, char>, 31> kMacVirtualKeys{{
    {0x13, '2'}, {0x14, '3'}, {0x17, '5'}, {0x16, '6'}, {0x1A, '7'}, {0x19, '9'}, {0x1D, '0'}, {0x1B, '-'},
    {0x18, '='}, {0x0C, 'Q'}, {0x0D, 'W'}, {0x0E, 'E'}, {0x0F, 'R'}, {0x11, 'T'}, {0x10, 'Y'}, {0x20, 'U'},
    {0x22, 'I'}, {0x1F, 'O'}, {0x23, 'P'}, {0x01, 'S'}, {0x02, 'D'}, {0x05, 'G'}, {0x04, 'H'}, {0x26, 'J'},
    {0x06, 'Z'}, {0x07, 'X'}, {0x08, 'C'}, {0x09, 'V'}, {0x0B, 'B'}, {0x2D, 'N'}, {0x2E, 'M'},
}};

template <std::size_t N> std::optional<char> Find(const std::array<std::pair<quint32, char>, N>& table, quint32 code) {
    for (const auto& [c, place] : table)
        if (c == code) return place;
    return std::nullopt;
}

// The letter or digit of the key; the keypad's digits lie elsewhere.
std::optional<char> ByKey(const QKeyEvent& event) {
    if (event.modifiers() & Qt::KeypadModifier) return std::nullopt;
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<char>(key);
    if (key == Qt::Key_Minus) return '-';
    if (key == Qt::Key_Equal) return '=';
    return std::nullopt;
}

// X11 and Wayland number a key by its Linux code plus 8.
constexpr quint32 kXkbOffset = 8;

} // namespace

std::optional<char> KeyPlaceOf(const QKeyEvent& event, const QString& platform) {
    const quint32 scan = event.nativeScanCode();
    if (platform == QLatin1String("cocoa") && event.nativeVirtualKey() != 0)
        return Find(kMacVirtualKeys, event.nativeVirtualKey());
    if (scan != 0) {
        if (platform == QLatin1String("xcb") || platform == QLatin1String("wayland"))
            return scan > kXkbOffset ? Find(kScanCodes, scan - kXkbOffset) : std::nullopt;
        if (platform == QLatin1String("windows")) return Find(kScanCodes, scan & 0xFFu);
    }
    return ByKey(event);
}

} // namespace tambrel
