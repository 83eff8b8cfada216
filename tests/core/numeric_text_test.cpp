/*
 * Turns texts into whole numbers in two steps: NumericTextValue reads a text into a double, then
 * RoundToInt32 and RoundToInt16 each round that same double. One table drives both roundings, so
 * the two expected results of a row differ just where 16 bits are too narrow.
 */
#include <gtest/gtest.h>

#include <limits>

#include "panel/NumericText.h"

namespace tambrel {
namespace {

struct TextCase {
    const char* text;
    std::int32_t int32;
    // A value beyond the range stops at the nearest limit instead of wrapping: 40000 gives 32767
    // here, not -25536.
    std::int16_t int16;
};

// The Note Offset texts as the keyboard (32 bits) and a stored patch (16 bits) read them.
TEST(NumericText, ReadsTheLeadingDecimalNumberAndRoundsHalvesToEven) {
    // Blanks, tabs and line feeds within a number are skipped, so "- 5" is -5. Reading stops where
    // the number cannot go on: "1.5.7" is read as 1.5 and rounds to the even 2, and "1E", lacking
    // an exponent, stays 1.
    const TextCase cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"60", 60, 60},
        {"6 0", 60, 60},
        {"\t4\n8 ", 48, 48},
        {"12.5", 12, 12},
        {"13.5", 14, 14},
        {"-12", -12, -12},
        {"-2.5", -2, -2},
        {"-3.5", -4, -4},
        {"12.51", 13, 13},
        {"48abc", 48, 48},
        {"1E1", 10, 10},
        {"1e+2x", 100, 100},
        {"1E", 1, 1},
        {"2.5E-1", 0, 0},
        {".5", 0, 0},
        {"1.5.7", 2, 2},
        {"+7", 7, 7},
        {"-", 0, 0},
        {"- 5", -5, -5},
        {"40000", 40000, 32767},
        {"-40000", -40000, -32768},
        {"99999999999", std::numeric_limits<std::int32_t>::max(), 32767},
        {"-99999999999", std::numeric_limits<std::int32_t>::min(), -32768},
        {"1E999", std::numeric_limits<std::int32_t>::max(), 32767},
        {"-1E999", std::numeric_limits<std::int32_t>::min(), -32768},
        {"1E-999", 0, 0},
        {"0.00001E-400", 0, 0},
        {"2147483647.5", std::numeric_limits<std::int32_t>::max(), 32767},
        {"32766.5", 32766, 32766},
        // Whole numbers of up to 15 digits are read apart from the rest: the same either side.
        {"000000000000048", 48, 48},
        {"0000000000000048", 48, 48},
        {"-2147483648.5", std::numeric_limits<std::int32_t>::min(), -32768},
    };
    for (const auto& c : cases) {
        const double value = NumericTextValue(c.text);
        EXPECT_EQ(RoundToInt32(value), c.int32) << '"' << c.text << '"';
        EXPECT_EQ(RoundToInt16(value), c.int16) << '"' << c.text << '"';
    }
}

} // namespace
} // namespace tambrel
