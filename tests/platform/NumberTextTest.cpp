/*
 * Pins how readDouble and readInteger turn text into numbers: both skip leading spaces, ignore
 * what follows the number and give 0 for text without one. Out of range, readDouble goes to an
 * infinity or to 0, while readInteger stops at the nearest int limit.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr auto inf = std::numeric_limits<double>::infinity();

TEST (NumberText, DecimalNumbersAsJuceReadsThemWithoutOverflow)
{
    // With 400 zeros the digits alone leave the range of a double, so digits and exponent have to
    // be combined before the range is judged: 10^-401 with e401 is exactly 1, not 0.
    const juce::String manyZeros = juce::String::repeatedString ("0", 400);
    const struct
    {
        juce::String text;
        double value;
    } cases[] = {
        { "1.5", 1.5 },
        { "  -2.25e2", -225.0 },
        { "+3", 3.0 },
        { ".5", 0.5 },
        { "5.", 5.0 },
        { "2.5e-3", 0.0025 },
        { "12abc", 12.0 },
        { "1e", 1.0 },            // an exponent without digits is no exponent
        { "1e+", 1.0 },
        { "abc", 0.0 },
        { "", 0.0 },
        { "-", 0.0 },
        { ".", 0.0 },
        { "1e308", 1e308 },
        { "-INF", -inf },
        { "Infinity", inf },
        { "1e309", inf },          // beyond the largest double, 1.8e308
        { "1e9999999999", inf },   // an exponent beyond the int range
        { "-1e9999999999", -inf },
        { "1e-9999999999", 0.0 },
        { "1" + manyZeros, inf },  // 10^400 written out
        { "0." + manyZeros + "1", 0.0 }, // 10^-401
        { "0." + manyZeros + "1e800", inf }, // 10^399
        { "0." + manyZeros + "1e401", 1.0 },   // 10^0
    };
    for (const auto& c : cases)
    {
        // Cut to 40 characters so that the 400-zero texts do not flood a failure message.
        SCOPED_TRACE (c.text.substring (0, 40));
        EXPECT_EQ (trelka::readDouble (c.text), c.value);
    }
    // NaN compares unequal even to itself, so these cases cannot go through the table's EXPECT_EQ.
    EXPECT_TRUE (std::isnan (trelka::readDouble ("nan")));
    EXPECT_TRUE (std::isnan (trelka::readDouble (" -NaN")));
}

TEST (NumberText, WholeNumbersStayInTheIntRange)
{
    constexpr auto most = std::numeric_limits<int>::max();
    constexpr auto least = std::numeric_limits<int>::min();
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        { "42", 42 }, { " -7", -7 }, { "12ab", 12 }, { "", 0 }, { "abc", 0 },
        { "+5", 0 }, // JUCE's reader takes no plus sign either
        { "2147483647", most }, { "2147483648", most }, { "99999999999999999999999", most },
        { "-2147483648", least }, { "-2147483649", least }, { "-99999999999999999999999", least },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (trelka::readInteger (c.text), c.value);
    }
}
} // namespace
