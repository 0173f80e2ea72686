#include "engine/BiquadCoefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
TEST (BiquadCoefficients, IdentityPassesEveryFrequency)
{
    const trelka::BiquadCoefficients identity;
    for (double f : { 0.0, 20.0, 1000.0, 24000.0 })
    {
        const auto h = identity.response (f, 48000.0);
        EXPECT_DOUBLE_EQ (h.real(), 1.0);
        EXPECT_DOUBLE_EQ (h.imag(), 0.0);
    }
}

TEST (BiquadCoefficients, OnePoleFilterMatchesClosedForm)
{
    // y = x + 0.5·y[-1]: H = 1 / (1 − 0.5·e^(−jw)); at DC 2, at Nyquist 2/3.
    const trelka::BiquadCoefficients pole { 1.0, 0.0, 0.0, -0.5, 0.0 };
    EXPECT_NEAR (std::abs (pole.response (0.0, 48000.0)), 2.0, 1e-12);
    EXPECT_NEAR (std::abs (pole.response (24000.0, 48000.0)), 2.0 / 3.0, 1e-12);
    // A quarter of the rate: 1 / (1 + 0.5j) = (1 − 0.5j) / 1.25.
    const auto h = pole.response (12000.0, 48000.0);
    EXPECT_NEAR (h.real(), 0.8, 1e-12);
    EXPECT_NEAR (h.imag(), -0.4, 1e-12);
}

TEST (BiquadCoefficients, UnusableDenominatorGivesNaN)
{
    const trelka::BiquadCoefficients cases[] = {
        { 1.0, 0.0, 0.0, -1.0, 0.0 },                                   // pole on the unit circle at DC
        { 1.0, 0.0, 0.0, std::numeric_limits<double>::infinity(), 0.0 }, // not finite
    };
    for (const auto& c : cases)
    {
        const auto h = c.response (0.0, 48000.0);
        EXPECT_TRUE (std::isnan (h.real()));
        EXPECT_TRUE (std::isnan (h.imag()));
    }
    // Huge but finite coefficients still divide without overflow.
    const trelka::BiquadCoefficients huge { 1e300, 0.0, 0.0, 1e300, 0.0 };
    EXPECT_NEAR (std::abs (huge.response (0.0, 48000.0)), 1.0, 1e-9);
}
} // namespace
