// The DYNAMICS and TIME tabs' plans from results made by hand.

#include "ChartFixtures.h"
#include "editor/ChartPlan.h"
#include "editor/DynamicsChart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

TEST (DynamicsChart, StaticAlwaysDrawsTheUnityLine)
{
    auto input = twoSlots (3, nullptr);
    auto plan = planChart (input);
    ASSERT_EQ (namesOf (plan.curves), std::vector<juce::String> { "1:1" });
    EXPECT_TRUE (plan.curves[0].dashed);
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.25f);
    EXPECT_TRUE (plan.legendAtBottom);
    expectAxis (plan.xAxis, 1, -60.0, 0.0, "dBFS", 0);
    expectAxis (plan.yAxis, 1, -60.0, 12.0, "dBFS", 0);

    auto a = makeResult ("Comp", 6);
    a->staticCurve.inputDb = { -40.0, -20.0, 0.0 };
    a->staticCurve.outputDb = { -40.0, -20.0, -15.0 };
    auto b = makeResult ("Ref", 6);
    b->staticCurve.inputDb = { -40.0 };
    b->staticCurve.outputDb = { gap }; // nothing finite: left out
    plan = planChart (twoSlots (3, a, b));
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "1:1", "A  Comp" }));
}

TEST (DynamicsChart, AttackTakesItsTimeSpan)
{
    auto a = makeResult ("Comp", 7);
    a->attackRelease.envelopeMs = { 0.0, 2000.0, 4000.0 };
    a->attackRelease.envelopeDb = { 0.0, -6.0, 0.0 };
    auto input = twoSlots (3, a);
    input.yview = 1;
    auto plan = planDynamicsChart (input, false);
    expectAxis (plan.xAxis, 1, 0.0, 4000.0, "ms", 0);
    ASSERT_EQ (plan.curves.size(), 1u);
    EXPECT_EQ (plan.curves[0].name, "A  Comp  (gain, -40 > -10 > -40 dBFS)");
    EXPECT_FALSE (plan.curves[0].glow);
    EXPECT_FALSE (plan.legendAtBottom);
    input.resultA = nullptr;
    expectAxis (planDynamicsChart (input, false).xAxis, 1, 0.0, 1.0, "ms", 0);
}

// SCOPE draws each output against its own input: A's input trace fixes the span, and an output
// that did not play that input (another level, or no A to compare with) is not drawn over it.
TEST (DynamicsChart, ScopeDrawsEachOutputAgainstItsOwnInput)
{
    const auto scoped = [] (const juce::String& plugIn, double levelDb, std::vector<double> in)
    {
        auto result = makeResult (plugIn, 8);
        result->scope.freqHz = 997.0;
        result->scope.scopeMs = { 0.0, 1.5, 3.0 };
        result->scope.scopeIn = std::move (in);
        result->scope.scopeOut = { 0.0, 0.25, 0.0 };
        result->scope.scopeLevelDb = levelDb;
        return result;
    };
    const std::vector<double> sine { 0.0, 0.5, 0.0 };
    struct Case
    {
        const char* what;
        ResultPtr a, b;
        std::vector<juce::String> names;
    };
    const Case cases[] = {
        { "B against A's input", scoped ("Comp", -6.0, sine), scoped ("Ref", -6.0, sine), { "IN  -6 dBFS", "B  Ref", "A  Comp" } },
        { "B played another input", scoped ("Comp", -6.0, sine), scoped ("Ref", -6.0, { 0.0, -0.5, 0.0 }), { "IN  -6 dBFS", "A  Comp" } },
        { "B at another level", scoped ("Comp", -6.0, sine), scoped ("Ref", -3.0, sine), { "IN  -6 dBFS", "A  Comp" } },
        { "no A: B against its own", nullptr, scoped ("Ref", -2.5, sine), { "IN  -3 dBFS", "B  Ref" } }, // half away from zero
        { "A alone", scoped ("Comp", 0.4, sine), nullptr, { "IN  0 dBFS", "A  Comp" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto input = twoSlots (3, c.a, c.b);
        input.slotALoaded = c.a != nullptr;
        input.yview = 2;
        const auto plan = planDynamicsChart (input, false);
        expectAxis (plan.xAxis, 1, 0.0, 3.0, "ms", 1);
        EXPECT_EQ (namesOf (plan.curves), c.names);
    }

    auto input = twoSlots (3, nullptr);
    input.yview = 2;
    const auto empty = planDynamicsChart (input, false);
    expectAxis (empty.xAxis, 1, 0.0, 1.0, "ms", 1);
    EXPECT_TRUE (empty.curves.empty());
}

TEST (DynamicsChart, TransferDrawsOnePeriodPerLevelOfAOnly)
{
    auto a = makeResult ("Comp", 8);
    a->scope.levelsDb = { -24.0, -12.0, -6.0, 0.0 };
    for (int i = 0; i < 4; ++i)
    {
        a->scope.inputs.push_back ({ -0.5, 0.0, 0.5 });
        a->scope.outputs.push_back ({ -0.4, 0.0, 0.4 });
    }
    auto input = twoSlots (3, a, a);
    input.yview = 3;
    auto plan = planDynamicsChart (input, false);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "-24 dBFS", "-12 dBFS", "-6 dBFS", "0 dBFS" }));
    const float alphas[] = { 0.35f, 0.55f, 0.75f, 0.95f };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (plan.curves[i].alpha, alphas[i], 1e-6);
        EXPECT_EQ (plan.curves[i].glow, i == 3);
        // The period's loop is closed: it ends where it began.
        EXPECT_EQ (plan.curves[i].x, (std::vector<double> { -0.5, 0.0, 0.5, -0.5 }));
        EXPECT_EQ (plan.curves[i].y, (std::vector<double> { -0.4, 0.0, 0.4, -0.4 }));
    }
    expectAxis (plan.yAxis, 1, -1.0, 1.0, "OUT", 1);

    // Rows missing from one of the three lists: only the rows all three hold.
    auto ragged = std::make_shared<Twin::Result> (*a);
    ragged->scope.outputs.resize (2);
    input.resultA = ragged;
    EXPECT_EQ (planDynamicsChart (input, false).curves.size(), 2u);
}

TEST (DynamicsChart, EnergyIsAPowerMeanOfTenBlocksAroundEach)
{
    // Twelve blocks, two of them finite and equally loud: a window's mean takes only its finite
    // blocks, so every window that holds one reads 0 dB once shifted.
    std::vector<double> envelope (12, gap);
    envelope[0] = -17.0; // the largest: shifted to 0 dB
    envelope[7] = -17.0;
    const auto energy = smoothedEnergy (envelope);
    ASSERT_EQ (energy.size(), 12u);
    struct Case
    {
        size_t index;
        double db; // the loud blocks among the finite ones of the window
    };
    const Case cases[] = {
        { 0, 0.0 },   // window 0..4: only block 0 is finite
        { 7, 0.0 },   // window 2..11: only block 7
        { 3, 0.0 },   // window 0..7: blocks 0 and 7, both 0 dB
        { 11, 0.0 },  // window 6..11: block 7
    };
    for (const auto& c : cases)
        EXPECT_NEAR (energy[c.index], c.db, 1e-9) << c.index;

    // Finite everywhere: index 0 averages 0..4, index 7 averages 2..11, the last n-6..n-1.
    std::vector<double> ramp;
    for (int i = 0; i < 12; ++i)
        ramp.push_back (-3.0 * i);
    const auto mean = [&ramp] (int from, int to)
    {
        double sum = 0.0;
        for (int j = from; j <= to; ++j)
            sum += std::pow (10.0, ramp[(size_t) j] / 10.0);
        return 10.0 * std::log10 (sum / (to - from + 1));
    };
    const auto smoothed = smoothedEnergy (ramp);
    EXPECT_NEAR (smoothed[0], mean (0, 4), 1e-9);
    EXPECT_NEAR (smoothed[7], mean (2, 11), 1e-9);
    EXPECT_NEAR (smoothed[11], mean (6, 11), 1e-9);

    // An impulse's block, -17 dB against its largest sample, reads 0 dB on the axis.
    auto a = makeResult ("Verb", 9);
    a->decay.timeMs = { 0.0, 1.0, 2.0 };
    a->decay.edcDb = { 0.0, -30.0, -200.0 };
    a->decay.envelopeDb = { -17.0, gap, gap };
    auto plan = planDynamicsChart (twoSlots (4, a), true);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "ENERGY", "A  Verb  (decay)" }));
    EXPECT_NEAR (plan.curves[0].y[0], 0.0, 1e-9);
    EXPECT_TRUE (std::isnan (plan.curves[1].y[2])); // below -150
    expectAxis (plan.xAxis, 1, 0.0, 50.0, "ms", 0);
    expectAxis (plan.yAxis, 1, -100.0, 5.0, "dB", 0);
    EXPECT_TRUE (plan.legendAtBottom);
}

TEST (DynamicsChart, NoiseRangesAndDigitalSilence)
{
    const auto noise = [] (double lo, double hi, double rate = 48000.0)
    {
        auto result = makeResult ("Sat", 10, rate);
        result->noise.spectrumHz = { 20.0, 1000.0, 10000.0 };
        result->noise.spectrumDb = { lo, (lo + hi) / 2.0, hi };
        return result;
    };
    struct Case
    {
        double lo, hi;
        double bottom, top; // 20 floor((lo - 10) / 20), 20 ceil((hi + 10) / 20), lo <= -160, hi >= -100
    };
    const Case cases[] = {
        { -150.0, -120.0, -180.0, -80.0 },
        { -200.0, -60.0, -220.0, -40.0 },
        { -290.0, -130.0, -220.0, -80.0 }, // -290 is a gap: the lowest is the middle -210
    };
    for (const auto& c : cases)
    {
        auto input = twoSlots (4, noise (c.lo, c.hi));
        input.tview = 1;
        const auto plan = planDynamicsChart (input, true);
        expectAxis (plan.yAxis, 1, c.bottom, c.top, "dBFS", 0);
    }

    auto input = twoSlots (4, noise (-150.0, -120.0, 32000.0));
    input.tview = 1;
    expectAxis (planDynamicsChart (input, true).xAxis, 0, 20.0, 16000.0, "Hz", 0);
    input.resultA = noise (-150.0, -120.0, 96000.0);
    expectAxis (planDynamicsChart (input, true).xAxis, 0, 20.0, 20000.0, "Hz", 0);

    input.resultA = noise (-300.0, -290.0);
    auto plan = planChart (input);
    EXPECT_TRUE (plan.curves.empty());
    EXPECT_EQ (plan.message, "Digital silence: nothing comes out");
    input.resultA = nullptr; // no source: the usual messages
    EXPECT_EQ (planChart (input).message, "Press RUN to measure the plug-in");
}
} // namespace
