// The DISTORTION tab's plan from results made by hand.

#include "ChartFixtures.h"
#include "editor/ChartPlan.h"
#include "editor/DistortionChart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

// A sine spectrum whose lowest point is `lowest` (dBFS), on four frequencies.
ResultPtr spectrum (const juce::String& plugIn, double lowest, double rate = 48000.0)
{
    auto result = makeResult (plugIn, 2, rate);
    result->sine.displayHz = { 10.0, 100.0, 1000.0, 10000.0 };
    result->sine.displayDb = { lowest, -100.0, 0.0, -90.0 };
    return result;
}

ResultPtr thdSweep (const juce::String& plugIn, int kind, double highest)
{
    auto result = makeResult (plugIn, kind);
    result->thd.x = kind == 3 ? std::vector<double> { -40.0, -20.0, 0.0 } : std::vector<double> { 100.0, 1000.0, 10000.0 };
    result->thd.thdDb = { -90.0, highest, -80.0 };
    result->thd.harmonicDbc = { { -95.0, -70.0, -85.0 }, { -100.0, -90.0, -99.0 }, { gap, -120.0, gap }, { gap, gap, gap } };
    return result;
}

TEST (DistortionChart, TheSpectrumFloorFollowsAsNoiseInTwentyDecibelSteps)
{
    struct Case
    {
        double lowestOfA; // dBFS; NaN: no A result
        double bottom;    // max(-220, 20 floor((lowest - 10) / 20))
    };
    const Case cases[] = {
        { -163.0, -180.0 }, // floor(-8.65) = -9
        { -100.0, -140.0 }, // lowest stays -120
        { gap, -140.0 },    // nothing from A
        { -219.0, -220.0 }, // -240 limited
        { -230.0, -140.0 }, // a gap: the rest of A lies above -120
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lowestOfA);
        // B's spectrum reaches far lower and never moves the floor.
        auto input = twoSlots (2, std::isnan (c.lowestOfA) ? nullptr : spectrum ("Eq", c.lowestOfA), spectrum ("Ref", -210.0));
        const auto plan = planDistortionChart (input);
        expectAxis (plan.yAxis, 1, c.bottom, 10.0, "dBFS", 0);
        EXPECT_EQ (plan.range, CurvePlan::Range::fixed);
    }

    const auto plan = planDistortionChart (twoSlots (2, spectrum ("Eq", -230.0)));
    ASSERT_EQ (plan.curves.size(), 1u);
    EXPECT_TRUE (std::isnan (plan.curves[0].y[0]));
    EXPECT_FALSE (plan.curves[0].glow);
    EXPECT_FLOAT_EQ (plan.curves[0].width, 1.2f);
}

TEST (DistortionChart, TheSpectrumEndsAtHalfTheRateOfA)
{
    expectAxis (planDistortionChart (twoSlots (2, spectrum ("Eq", -100.0, 96000.0))).xAxis, 0, 20.0, 48000.0, "Hz", 0);

    // A failed result of another kind still tells the rate.
    auto failed = makeResult ("Eq", 0, 44100.0);
    failed->message = "the plug-in produced NaN";
    expectAxis (planDistortionChart (twoSlots (2, failed)).xAxis, 0, 20.0, 22050.0, "Hz", 0);

    auto unprepared = twoSlots (2, nullptr);
    unprepared.sampleRate = 0.0;
    expectAxis (planDistortionChart (unprepared).xAxis, 0, 20.0, 24000.0, "Hz", 0);
}

TEST (DistortionChart, ThdRangesAndTheLegendAgainstLevelAndFrequency)
{
    struct Case
    {
        int dview;
        double highest;
        double top; // min(10, 10 ceil((m + 6) / 10)), m at least -60
    };
    const Case cases[] = {
        { 2, -3.0, 10.0 },
        { 2, -47.0, -40.0 }, // ceil(-4.1) = -4
        { 1, -75.0, -50.0 }, // m stays -60
        { 1, 20.0, 10.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.highest);
        auto input = twoSlots (2, thdSweep ("Eq", c.dview + 2, c.highest));
        input.dview = c.dview;
        const auto plan = planDistortionChart (input);
        expectAxis (plan.yAxis, 1, c.top - 120.0, c.top, "dB", 0);
        EXPECT_TRUE (plan.legendAtBottom);
        if (c.dview == 1)
            expectAxis (plan.xAxis, 1, -60.0, 0.0, "dBFS", 0);
        else
            expectAxis (plan.xAxis, 0, 20.0, 20000.0, "Hz", 0);
    }

    auto input = twoSlots (2, thdSweep ("Eq", 3, -50.0), thdSweep ("Ref", 3, -60.0));
    input.dview = 1;
    input.held = { thdSweep ("Old", 3, -40.0) };
    const auto plan = planDistortionChart (input);
    // H5 has no finite value and is left out; only A's harmonics are drawn.
    const std::vector<juce::String> expected { "H1  Old THD", "B  Ref THD", "THD  Eq", "H2", "H3", "H4" };
    EXPECT_EQ (namesOf (plan.curves), expected);
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.36f);
    EXPECT_TRUE (plan.curves[1].dashed);
    EXPECT_FLOAT_EQ (plan.curves[2].width, 2.0f);
    EXPECT_TRUE (plan.curves[2].glow);
    EXPECT_FLOAT_EQ (plan.curves[3].alpha, 0.8f);
    EXPECT_FLOAT_EQ (plan.curves[5].alpha, 0.56f); // 0.8 - 0.12 x 2
    // The held result's -40 dB moved the top: ceil(-3.4) = -3.
    expectAxis (plan.yAxis, 1, -150.0, -30.0, "dB", 0);
}

TEST (DistortionChart, LevelsShowAsResponsesBrightestAtTheLoudest)
{
    const auto levels = [] (std::vector<double> dbfs, size_t responses)
    {
        auto result = makeResult ("Eq", 5);
        result->levelsDb = std::move (dbfs);
        for (size_t i = 0; i < responses; ++i)
        {
            trelka::FrequencyResponse response;
            response.freq = { 100.0, 1000.0 };
            response.magnitudeDb = { 0.0, -1.0 };
            result->levelResponses.push_back (response);
        }
        return result;
    };

    auto input = twoSlots (2, levels ({ -40.4, -19.6, -10.0, -0.2 }, 4), levels ({ -40.0 }, 1));
    input.dview = 3;
    auto plan = planDistortionChart (input);
    const std::vector<juce::String> expected { "-40 dBFS", "-20 dBFS", "-10 dBFS", "0 dBFS" };
    EXPECT_EQ (namesOf (plan.curves), expected); // B draws nothing on this view
    const float alphas[] = { 0.3f, 0.52f, 0.74f, 0.96f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (plan.curves[i].alpha, alphas[i], 1e-6);
        EXPECT_EQ (plan.curves[i].glow, i == 3);
        EXPECT_FLOAT_EQ (plan.curves[i].width, i == 3 ? 1.8f : 1.3f);
    }
    EXPECT_EQ (plan.range, CurvePlan::Range::automatic);
    EXPECT_TRUE (plan.symmetric);

    // One level is the loudest; a list of levels shorter than the responses draws only its own.
    input.resultA = levels ({ -6.0 }, 1);
    plan = planDistortionChart (input);
    ASSERT_EQ (plan.curves.size(), 1u);
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.3f);
    EXPECT_FLOAT_EQ (plan.curves[0].width, 1.8f);
    EXPECT_TRUE (plan.curves[0].glow);
    input.resultA = levels ({ -20.0, 0.0 }, 3);
    EXPECT_EQ (planDistortionChart (input).curves.size(), 2u);
}

// Where folded lines reach A's harmonics on the stepped sines, the chart names the readings left out;
// where the sweeps of LEVELS found folded products, it says from where on they reach the curves.
TEST (DistortionChart, WhatFoldedLinesReachIsSaid)
{
    auto sweep = thdSweep ("Clip", 4, -50.0);
    sweep->thd.foldedDbc = { { gap, -56.7, gap }, { gap, gap, gap }, { -90.0, gap, gap }, { gap, gap, gap } };
    sweep->thd.thdAliased = { false, false, true };
    auto input = twoSlots (2, sweep);
    input.dview = 2;
    EXPECT_EQ (planDistortionChart (input).note, "H2, H4 and THD left out where folded lines reach them");
    sweep->thd.foldedDbc = { { gap, -56.7, gap }, {}, {}, {} };
    sweep->thd.thdAliased = {};
    EXPECT_EQ (planDistortionChart (input).note, "H2 left out where folded lines reach it");

    auto levels = makeResult ("Clip", 5);
    levels->levelsDb = { -20.0, 0.0 };
    for (const auto folded : { -60.0, -31.4 })
    {
        trelka::FrequencyResponse response;
        response.freq = { 100.0, 4000.0, 4800.0 };
        response.magnitudeDb = { 0.0, 0.0, 0.0 };
        response.foldedDbc = { { gap, gap, folded }, { gap, folded, gap } }; // H2 at 9.6 kHz, H3 at 12 kHz
        levels->levelResponses.push_back (response);
    }
    input = twoSlots (2, levels);
    input.dview = 3;
    EXPECT_EQ (planDistortionChart (input).note, "folded products, up to -31 dBc, reach these curves from 9.60 kHz");
    levels->levelResponses[0].foldedDbc = levels->levelResponses[1].foldedDbc = {};
    EXPECT_TRUE (planDistortionChart (input).note.isEmpty());
}

// Where A's readings lie under the analysis' floor, or no harmonic lies under Nyquist, the chart
// says so under the legend, and the pointer says at each such point why it has no figure: never
// "n/a" where the bench knows why.
TEST (DistortionChart, WhatIsNotReadIsSaidAndThePointerSaysWhy)
{
    auto sweep = thdSweep ("Clip", 4, -50.0);
    sweep->thd.thdDb = { -90.0, gap, gap };
    sweep->thd.thdFloorDb = { gap, -93.04, gap };
    sweep->thd.thdAliased = { false, false, false };
    sweep->thd.thdNoHarmonic = { false, false, true };
    sweep->thd.harmonicDbc = { { -95.0, gap, gap }, { gap, -100.0, gap }, { gap, gap, gap }, { gap, gap, gap } };
    sweep->thd.foldedDbc = { { gap, gap, gap }, { -60.0, gap, gap }, { gap, gap, gap }, { gap, gap, gap } };
    sweep->thd.floorDbc = { { gap, -96.26, gap }, { gap, gap, gap }, { gap, gap, gap }, { gap, gap, gap } };
    auto input = twoSlots (2, sweep);
    input.dview = 2;
    const auto plan = planDistortionChart (input);
    EXPECT_EQ (plan.note, "H3 left out where folded lines reach it  -  H2 and THD under the floor where they have gaps"
                          "  -  no harmonic under Nyquist from 10 kHz, so no THD");
    sweep->thd.foldedDbc = sweep->thd.floorDbc;
    sweep->thd.thdAliased = { false, true, false };
    EXPECT_EQ (planDistortionChart (input).note, "H2 and THD left out where folded lines reach them or the floor holds them"
                                                 "  -  no harmonic under Nyquist from 10 kHz, so no THD");

    struct Case
    {
        const char* curve;
        double x;
        juce::String says; // empty: the value's own text
    };
    const Case cases[] = {
        { "THD", 100.0, {} },
        { "THD", 1000.0, "under -93.0 dB" },
        { "THD", 10000.0, "no harmonic under Nyquist" },
        { "H2", 1000.0, "under -96.3 dBc" },
        { "H3", 100.0, "aliased" },
        { "H3", 10000.0, {} }, // no harmonic there: nothing to say but that there is none
    };
    for (const auto& c : cases)
    {
        const auto curve = std::find_if (plan.curves.begin(), plan.curves.end(), [&] (const trelka::ui::Curve& k)
                                         { return k.name.startsWith (c.curve); });
        ASSERT_NE (curve, plan.curves.end()) << c.curve;
        ASSERT_TRUE (static_cast<bool> (curve->gapText)) << c.curve;
        EXPECT_EQ (curve->gapText (c.x), c.says) << c.curve << " at " << c.x;
    }
}

TEST (DistortionChart, AResultOfAnotherKindIsStillBeingMeasured)
{
    auto input = twoSlots (2, spectrum ("Eq", -100.0));
    input.dview = 3;
    input.twinALive = true;
    const auto plan = planChart (input);
    EXPECT_TRUE (plan.curves.empty());
    EXPECT_EQ (plan.message, "Measuring...");
    input.twinALive = false; // and no RUN: nothing measures this view
    EXPECT_EQ (planChart (input).message, "Press RUN to measure the plug-in");
}
} // namespace
