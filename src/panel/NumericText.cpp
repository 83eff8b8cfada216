#include "panel/NumericText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tambrel {

namespace {

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the longest leading part of `s` that is a decimal number, 0 for none.
std::size_t NumberLength(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1, fraction = 0;
        while (j < s.size() && IsDigit(s[j]))
            ++j, ++fraction;
        if (digits + fraction > 0) i = j, digits += fraction;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t exponent = 0;
        while (j < s.size() && IsDigit(s[j]))
            ++j, ++exponent;
        if (exponent > 0) i = j; // "1E" is the number 1 followed by other text
    }
    return i;
}

// Whether a number too large or too small for a double is large: the place of its first
// significant digit, counted from the decimal point, plus its exponent.
bool IsHuge(const std::string& number) {
    long place = 0;
    bool seenPoint = false, significant = false;
    std::size_t i = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
        } else if (IsDigit(c)) {
            if (c != '0') significant = true;
            if (!seenPoint && significant) ++place;
            if (seenPoint && !significant) --place;
        }
    }
    if (!significant) return false;
    long exponent = 0;
    if (i < number.size()) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        for (; i < number.size() && exponent < 100000; ++i)
            exponent = exponent * 10 + (number[i] - '0');
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

// The panel reads a number as it starts (the Note Offset box's text) and then at the user's pace:
// whole numbers of up to 15 digits, the usual ones, are read and rounded here, so that the maths
// and number-reading libraries' code stays out of a panel that reads only those. The whole
// digits of `digits`, when it is nothing but up to 15 digits (exact in a double).
std::optional<double> WholeDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    std::int64_t whole = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
        whole = whole * 10 + (c - '0');
    }
    return static_cast<double>(whole);
}

template <typename Int> Int RoundTo(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = std::numeric_limits<Int>::min();
    constexpr double highest = std::numeric_limits<Int>::max();
    if (value <= lowest) return std::numeric_limits<Int>::min();
    if (value >= highest) return std::numeric_limits<Int>::max();
    // Within the integer's range: the cast cuts toward zero, which is the floor unless the
    // value is negative and has a fraction.
    auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) > value) --whole;
    const double fraction = value - static_cast<double>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) ++whole;
    // Strictly inside the range, the nearest integer is within it too.
    return static_cast<Int>(whole);
}

} // namespace

double NumericTextValue(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (char c : text)
        if (!IsIgnored(c)) packed.push_back(c);
    const std::size_t length = NumberLength(packed);
    if (length == 0) return 0.0;
    packed.resize(length);
    const bool negative = packed[0] == '-';
    const std::size_t start = (packed[0] == '-' || packed[0] == '+') ? 1 : 0;
    if (const auto whole = WholeDigits(std::string_view(packed).substr(start))) return negative ? -*whole : *whole;
    // from_chars, unlike strtod, does not follow the user's locale: "12.5" is twelve and a half
    // whatever the desktop's decimal separator.
    double value = 0.0;
    const auto [end, error] = std::from_chars(packed.data() + start, packed.data() + packed.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        value = IsHuge(packed.substr(start)) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

std::int32_t RoundToInt32(double value) { return RoundTo<std::int32_t>(value); }
std::int16_t RoundToInt16(double value) { return RoundTo<std::int16_t>(value); }

} // namespace tambrel
