// How the view writes numbers: fixed decimals by magnitude, and words where there is no value.

#include "editor/ReadoutText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;

// One read-out text: the formatter, the value and what it writes.
struct Text
{
    juce::String (*format) (double);
    double value;
    const char* expected;
};

template <size_t n>
void expectTexts (const Text (&cases)[n])
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " -> " + c.expected);
        EXPECT_EQ (c.format (c.value), c.expected);
    }
}

TEST (ReadoutText, EachFormatterWritesItsDecimalsAndItsWordsForNoValue)
{
    const Text cases[] = {
        { formatMs, -1.0, "N/A" },         // a time of -1 is no time: not measured
        { formatMs, 5.0, "5.0 MS" },       // below 100: to 0.1 ms
        { formatMs, 12.345, "12.3 MS" },
        { formatMs, 99.96, "100 MS" },     // where 0.1 would read 100.0
        { formatMs, 250.0, "250 MS" },     // from 100: whole
        { formatMs, 516.167, "516 MS" },   // never "516.167"
        { formatMs, 1234.5, "1235 MS" },
        { formatSeconds, -1.0, "N/A" },
        { formatSeconds, 0.5, "0.500 S" },
        { formatSeconds, 2.0, "2.00 S" },
        { formatDbfs, -300.0, "SILENT" },
        { formatDbfs, -299.0, "SILENT" }, // the engine's -300 as it may arrive
        { formatDbfs, -298.9, "-298.9 DBFS" },
        { formatDbfs, -6.0, "-6.0 DBFS" },
        { formatPercent, 0.005, "0.0050 %" }, // 2 significant digits
        { formatPercent, 0.5, "0.50 %" },
        { formatPercent, 0.7413, "0.74 %" },
        { formatPercent, 12.0, "12 %" },
        { formatPercent, 150.4, "150 %" },
        { formatPercent, 0.0099996, "0.010 %" }, // rounds into the next decade: still 2 digits
        { formatPercent, 9.96, "10 %" },
        { formatGainDb, -6.02, "-6.0 DB" },    // dB to 0.1
        { formatGainDb, 0.0, "0.0 DB" },
        { formatGainDb, -198.9, "-198.9 DB" },
        { formatGainDb, -200.0, "N/A" },        // the engines' floor of a gain: none measured
        { formatGainDb, -252.0, "N/A" },        // a gain taken from no level (-300 + 48)
        { formatGainDb, std::numeric_limits<double>::quiet_NaN(), "N/A" },
        { formatDb, -300.0, "NONE" },
        { formatDb, -80.26, "-80.3 DB" },
        { formatLevel, -300.0, "-" },
        { formatLevel, -14.04, "-14.0" },
        { formatLufs, -300.0, "-" },
        { formatLufs, -80.0, "< -70" },
        { formatLufs, -70.0, "-70.0" },
        { formatLufs, -23.0, "-23.0" },
    };
    expectTexts (cases);
}

TEST (ReadoutText, NoReadoutReadsMinusZero)
{
    const Text cases[] = {
        { [] (double x) { return decimalText (x, 1); }, -0.04, "0.0" },
        { [] (double x) { return decimalText (x, 2); }, -0.004, "0.00" },
        { [] (double x) { return decimalText (x, 2); }, -0.0, "0.00" },
        { [] (double x) { return decimalText (x, 2); }, -0.006, "-0.01" }, // a value that shows keeps its sign
        { formatDbfs, -0.04, "0.0 DBFS" },
        { formatDb, -0.01, "0.0 DB" },
        { formatLevel, -0.049, "0.0" },
        { formatLufs, -0.0, "0.0" },
        { formatPercent, -0.00004, "0 %" }, // no percentage is below zero
        { formatMs, -0.0, "0.0 MS" },
        { formatGainDb, -0.04, "0.0 DB" },
        { formatSeconds, -0.0, "0.000 S" },
    };
    expectTexts (cases);
}

TEST (ReadoutText, NumbersNeverReadMinusZeroAndRoundHalfAwayFromZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    const Case numbers[] = {
        { -0.04, 1, "0.0" },  // |x| < 0.05: zero, without its sign
        { -0.06, 1, "-0.1" },
        { -0.004, 2, "0.00" },
        { 1.25, 2, "1.25" },
        { -6.0, 2, "-6.00" },
    };
    for (const auto& c : numbers)
        EXPECT_EQ (formatNumber (c.value, c.decimals), c.expected) << c.value;

    const std::pair<double, const char*> whole[] = {
        { 2.5, "3" }, { -2.5, "-3" }, { 656.5, "657" }, { -6.02, "-6" }, { 0.4, "0" },
        { std::numeric_limits<double>::quiet_NaN(), "-" },
    };
    for (const auto& [value, expected] : whole)
        EXPECT_EQ (wholeText (value), expected) << value;
}
} // namespace
