#include "engine/Scope.h"

#include "engine/IdentityDevice.h"
#include "tests/engine/ShapingDevices.h"
#include "tests/engine/TestDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr double fs = 48000.0;

TEST (Scope, LastPeriodsOfEachLevel)
{
    // 997 Hz: P = round(48.14) = 48 samples; each level plays 4 · 48 + 14400 = 14592 samples, and
    // its sine rises through zero where the last three periods begin, at 14592 - 144 = 14448.
    const auto gain = 0.5;
    trelka::test::ShaperDevice half (fs, [gain] (double x, int, int) { return gain * x; });
    const std::vector<double> levels { -40.0, -20.0, -6.0, 0.0 };
    const auto s = trelka::measureScope (half, 997.0, levels, 0);
    EXPECT_EQ (s.freqHz, 997.0);
    EXPECT_EQ (s.levelsDb, levels);
    ASSERT_EQ (s.inputs.size(), 4u);
    ASSERT_EQ (s.outputs.size(), 4u);
    for (size_t e = 0; e < levels.size(); ++e)
    {
        ASSERT_EQ (s.inputs[e].size(), 48u);
        ASSERT_EQ (s.outputs[e].size(), 48u);
        const auto a = std::pow (10.0, levels[e] / 20.0);
        for (int j = 0; j < 48; ++j)
        {
            const auto i = 14592 - 48 + j - 14448;
            EXPECT_NEAR (s.inputs[e][(size_t) j], a * std::sin (2.0 * std::numbers::pi * 997.0 * i / fs), 1e-7);
            EXPECT_NEAR (s.outputs[e][(size_t) j], gain * s.inputs[e][(size_t) j], 1e-7);
        }
    }

    // Four levels put the waveform view on index 2: three periods of it.
    EXPECT_EQ (s.scopeLevelDb, -6.0);
    ASSERT_EQ (s.scopeMs.size(), 144u);
    ASSERT_EQ (s.scopeIn.size(), 144u);
    ASSERT_EQ (s.scopeOut.size(), 144u);
    EXPECT_EQ (s.scopeMs[0], 0.0);
    EXPECT_NEAR (s.scopeMs[143], 143.0 / 48.0, 1e-12);
    for (size_t j = 0; j < 48; ++j)
    {
        EXPECT_EQ (s.scopeIn[96 + j], s.inputs[2][j]);
        EXPECT_EQ (s.scopeOut[96 + j], s.outputs[2][j]);
    }
}

TEST (Scope, ReportedLatencyIsRemoved)
{
    // A device 37 samples late that says so shows the same waveform going out as coming in.
    trelka::test::DelayDevice late (fs, 37, 37);
    const auto s = trelka::measureScope (late, 997.0, { -6.0, -3.0 }, 1);
    ASSERT_EQ (s.outputs.size(), 2u);
    EXPECT_EQ (s.outputs[0], s.inputs[0]);
    EXPECT_EQ (s.outputs[1], s.inputs[1]);
    EXPECT_EQ (s.scopeOut, s.scopeIn);
}

// A device that settles longer (an echo that comes a second late) plays more of the sine before
// the window, yet its window holds the very input another device's does: each output can be
// drawn against one input trace.
TEST (Scope, EveryDeviceSeesTheSameInputInItsWindow)
{
    struct Echo final : trelka::test::DelayDevice
    {
        Echo() : DelayDevice (fs, 48000, 0) {}
        double ringOutSeconds() override { return 1.02; }
        double arrivalSeconds() override { return 1.0; }
    };
    trelka::IdentityDevice wire (fs, 512);
    Echo echo;
    const auto direct = trelka::measureScope (wire, 997.0, { -12.0, -6.0, 0.0 }, 0);
    const auto late = trelka::measureScope (echo, 997.0, { -12.0, -6.0, 0.0 }, 0);
    EXPECT_EQ (late.scopeIn, direct.scopeIn);
    EXPECT_EQ (late.inputs, direct.inputs);
    // The echo, lined up by its arrival, is the input it answers.
    EXPECT_EQ (late.scopeOut, direct.scopeIn);
    EXPECT_NEAR (direct.scopeIn[0], 0.0, 1e-12);
    EXPECT_GT (direct.scopeIn[1], 0.0);
}

TEST (Scope, ShortPeriodsAndNoLevels)
{
    // 20 kHz at 48 kHz would be 2.4 samples a period: at least 4 are shown.
    trelka::IdentityDevice identity (fs, 512);
    const auto fast = trelka::measureScope (identity, 20000.0, { -6.0 }, 0);
    ASSERT_EQ (fast.inputs.size(), 1u);
    EXPECT_EQ (fast.inputs[0].size(), 4u);
    EXPECT_EQ (fast.scopeMs.size(), 12u);
    EXPECT_EQ (fast.scopeLevelDb, -6.0);

    const auto none = trelka::measureScope (identity, 997.0, {}, 0);
    EXPECT_EQ (none.freqHz, 997.0);
    EXPECT_TRUE (none.levelsDb.empty());
    EXPECT_TRUE (none.inputs.empty());
    EXPECT_TRUE (none.scopeMs.empty());
    EXPECT_EQ (none.scopeLevelDb, 0.0);
}
} // namespace
