#pragma once

#include <cstdint>
#include <string_view>

namespace tambrel {

// The number that a text spells, as the Note Offset text box is read: blanks, tabs and line feeds
// anywhere are ignored; the number is the longest leading part of the rest that reads as a
// decimal number with an optional sign, an optional fraction after "." and an optional exponent;
// a text that does not begin with a number gives 0. Too large a number gives an infinity of its
// sign, which the roundings below take to the nearest end of their range.
double NumericTextValue(std::string_view text);

// To the nearest integer, a fraction of exactly one half going to the even neighbour; a value
// beyond the integer's range takes the nearest end.
std::int32_t RoundToInt32(double value);
std::int16_t RoundToInt16(double value);

} // namespace tambrel
