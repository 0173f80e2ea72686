#include "report/ReportValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace trelka::plugin;
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto inf = std::numeric_limits<double>::infinity();

// A level at the mark of no level reads "n/a", as does anything not measured (not finite). A
// phase, a time or a percentage is not a level: only what was not measured reads "n/a" there, and
// -300 degrees or -949 ms are values.
TEST (NumberText, NoValueAndNoLevelReadNaAValueOfAnotherUnitOnlyWhenNotMeasured)
{
    struct Case
    {
        double value;
        int decimals;
        const char* level;   // numberText
        const char* another; // valueText
    };
    const Case cases[] = {
        { -300.0, 0, "n/a", "-300" },           { -300.0, 2, "n/a", "-300.00" },   { -299.0, 1, "n/a", "-299.0" }, // the mark
        { -949.0, 1, "n/a", "-949.0" },         { -3600000.0, 1, "n/a", "-3600000.0" },
        { nan, 1, "n/a", "n/a" },               { inf, 2, "n/a", "n/a" },          { -inf, 0, "n/a", "n/a" },
        { -298.5, 1, "-298.5", "-298.5" },      { -0.02, 2, "-0.02", "-0.02" },    { 1.5, 3, "1.500", "1.500" },
        { -18.0, 0, "-18", "-18" },             { 997.0, 0, "997", "997" },        { 0.125, 6, "0.125000", "0.125000" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (numberText (c.value, c.decimals), c.level) << c.value << " with " << c.decimals;
        EXPECT_EQ (valueText (c.value, c.decimals), c.another) << c.value << " with " << c.decimals;
    }
}

// A percentage keeps two significant digits at every magnitude, as the screen writes it: a
// product 152.8 dB down is a figure, never "0.0000". A value rounding into the next decade keeps
// two digits there.
TEST (PercentText, TwoSignificantDigitsAtEveryMagnitude)
{
    struct Case
    {
        double percent;
        const char* text;
    };
    const Case cases[] = {
        { 100.0 * std::pow (10.0, -152.8 / 20.0), "0.0000023" }, // 2.29e-6 %: -152.8 dB
        { 100.0 * std::pow (10.0, -200.0 / 20.0), "0.000000010" }, // 1e-8 %: -200 dB
        { 100.0 * std::pow (10.0, -80.0 / 20.0), "0.010" },      // -80 dB
        { 0.0012345, "0.0012" },
        { 100.0 * std::pow (10.0, -40.0 / 20.0), "1.0" },        // -40 dB
        { 0.7413, "0.74" },
        { 10.0, "10" },                                          // whole from 10 up
        { 150.4, "150" },
        { 0.0099996, "0.010" },                                  // rounds into the next decade
        { 9.96, "10" },
        { 99.6, "100" },
        { 0.0, "0" },
        { nan, "n/a" },                                          // not measured
        { inf, "n/a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (percentText (c.percent), c.text) << c.percent;
}

// A harmonic or THD more than 150 dB under its fundamental is the float noise of the arithmetic,
// a harmonic of exactly nothing (-300 dB) too; one not measured reads "n/a".
TEST (DistortionText, UnderTheFloatNoiseIsNoFigure)
{
    struct Case
    {
        double db;
        const char* text;
    };
    const Case cases[] = { { -52.14, "-52.1" }, { -150.0, "-150.0" }, { -150.06, "float noise" }, { -286.8, "float noise" },
                           { -300.0, "float noise" }, { nan, "n/a" } };
    for (const auto& c : cases)
        EXPECT_EQ (distortionText (c.db, 1), c.text) << c.db;
}

// A value that rounds to nothing has no sign to show: a table never reads "-0.00".
TEST (NumberText, ZeroHasNoSign)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        { -0.001, 2, "0.00" }, { -0.004, 2, "0.00" }, { -0.04, 1, "0.0" },  { -0.0, 3, "0.000" },
        { -0.0, 0, "0" },      { -0.005, 3, "-0.005" }, { -0.06, 1, "-0.1" }, { -10.001, 2, "-10.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (numberText (c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// A gain measured where no output came is the output's floor less the input (-300 dB out of a
// -48 dB sine reads -252 dB): no gain at all.
TEST (GainOfOutput, NoOutputIsNoGain)
{
    struct Case
    {
        double gainDb, inputDb, reported;
    };
    const Case cases[] = {
        { -252.0, -48.0, -300.0 }, { -294.0, -6.0, -300.0 }, { -240.0, -60.0, -300.0 }, // -300 dBFS out
        { -299.5 + 18.0, -18.0, -300.0 },                                                 // a floor through a sum
        { -6.0, -48.0, -6.0 },     { -150.0, -12.0, -150.0 },  { 0.0, 0.0, 0.0 },        // outputs that came
    };
    for (const auto& c : cases)
        EXPECT_EQ (gainOfOutputDb (c.gainDb, c.inputDb), c.reported) << c.gainDb << " at " << c.inputDb;

    // Against level each point has its input; against frequency one input serves them all.
    EXPECT_EQ (gainsOfOutputsDb ({ -252.0, -1.0 }, { -48.0, -46.0 }), (std::vector<double> { -300.0, -1.0 }));
    EXPECT_EQ (gainsOfOutputsDb ({ -288.0, -1.0 }, { -12.0 }), (std::vector<double> { -300.0, -1.0 }));
}

TEST (SignedNumberText, NamesTheSignAndTheMagnitude)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = { { -18.0, "m18" }, { -6.0, "m6" }, { 0.0, "p0" }, { 3.0, "p3" }, { 6.0, "p6" }, { -12.0, "m12" } };
    for (const auto& c : cases)
        EXPECT_EQ (signedNumberText (c.value), c.text) << c.value;
}

TEST (LegalFileName, KeepsLettersDigitsDashUnderscoreAndDot)
{
    struct Case
    {
        juce::String text, name;
    };
    const Case cases[] = {
        { "my.song.final", "my.song.final" },
        { "take 1 (final)", "take1final" },
        { "$(touch X) \"q\" <b>&'", "touchXqb" },
        { "a/b\\c:d", "abcd" },
        { juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9_2-x"), "t_2-x" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (legalFileName (c.text), c.name) << c.text;
}

TEST (InterpolateLogFrequency, IsLinearInTheLogarithmAndNaNOutside)
{
    const std::vector<double> xs { 100.0, 1000.0, 10000.0 };
    const std::vector<double> ys { 0.0, 10.0, 20.0 };
    const std::vector<double> gap { 0.0, nan, 20.0 };
    struct Case
    {
        const std::vector<double>& curve;
        double x;
        double expected; // NaN where none
    };
    const Case cases[] = {
        { ys, 100.0, 0.0 },                      // the first point itself
        { ys, 10000.0, 20.0 },                   // the last point itself
        { ys, 1000.0, 10.0 },
        { ys, std::sqrt (100.0 * 1000.0), 5.0 }, // halfway in log x
        { ys, 2000.0, 10.0 + 10.0 * std::log10 (2.0) },
        { ys, 99.999, nan },                     // beyond either end
        { ys, 10000.001, nan },
        { gap, 200.0, 0.0 },                     // t = log10 2 < 0.5: the finite neighbour
        { gap, 700.0, nan },                     // t = log10 7 > 0.5: the NaN neighbour
        { gap, 5000.0, 20.0 },
    };
    for (const auto& c : cases)
    {
        const auto value = interpolateLogFrequency (xs, c.curve, c.x);
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (value)) << c.x << " gave " << value;
        else
            EXPECT_NEAR (value, c.expected, 1.0e-9) << c.x;
    }

    EXPECT_TRUE (std::isnan (interpolateLogFrequency ({}, {}, 100.0)));
    EXPECT_TRUE (std::isnan (interpolateLogFrequency (xs, { 1.0, 2.0 }, 100.0))); // sizes differ
}
} // namespace
