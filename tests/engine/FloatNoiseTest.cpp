#include "engine/FloatNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

TEST (FloatNoise, ReadingsUnderTheFloorAreNoFigures)
{
    struct Case
    {
        double db;
        bool noise;
    };
    const Case cases[] = {
        { -150.0, false }, { -150.01, true }, { -286.8, true }, // a bit-exact path's THD
        { -300.0, true },                                      // a harmonic of exactly nothing
        { -60.0, false },  { nan, false },                     // not measured
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::isFloatNoise (c.db), c.noise) << c.db;

    const auto kept = trelka::withoutFloatNoise ({ -40.0, -151.0, nan, -300.0, -150.0 });
    ASSERT_EQ (kept.size(), 5u);
    EXPECT_EQ (kept[0], -40.0);
    EXPECT_TRUE (std::isnan (kept[1]));
    EXPECT_TRUE (std::isnan (kept[2]));
    EXPECT_TRUE (std::isnan (kept[3]));
    EXPECT_EQ (kept[4], -150.0);
}

// Said only when every reading made is float noise; a row of readings not made says nothing.
TEST (FloatNoise, IsToldWhenEveryReadingMadeLiesUnderIt)
{
    struct Case
    {
        std::vector<std::vector<double>> rows;
        const char* text;
    };
    const Case cases[] = {
        { { { -296.9, nan, -210.0 }, { -300.0 } }, "THD under -150 dB at every level: the float noise of the arithmetic" },
        { { { -296.9, -149.0 } }, "" },
        { { { nan, nan } }, "" },
        { {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (trelka::floatNoiseText ("THD", c.rows, "dB", "level"), c.text);
}
} // namespace
