// The ALIASING and IMD tabs' plans from results made by hand.

#include "ChartFixtures.h"
#include "editor/AliasingChart.h"
#include "editor/ChartPlan.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

// Chart plans are checked against results filled in by hand: each test puts them in a twoSlots
// input for tab 5 or 6, plans it with planChart or planAliasingChart, and compares axes, curves
// and gaps. planAliasingChart's flag is false with the tab 5 inputs and true with the tab 6 ones.
// This helper makes the kind 12 results of the worst-line test: the caller gives the worst levels
// for four test sines, while the totals and worst frequencies are fixed and shorter than the list
// of sines.
ResultPtr lines (const juce::String& plugIn, std::vector<double> worst, double rate = 48000.0)
{
    auto result = makeResult (plugIn, 12, rate);
    result->aliasing.lineHz = { 1000.0, 5000.0, 10000.0, 15000.0 };
    result->aliasing.lineWorstDb = std::move (worst);
    result->aliasing.lineTotalDb = { -120.0, -110.0, -100.0 }; // one short
    result->aliasing.lineWorstHz = { 3000.0, 9000.0 };
    return result;
}

TEST (AliasingChart, TheSpectrogramSharesAsFramesAndDrawsNoCurve)
{
    auto a = makeResult ("Sat", 11);
    a->aliasing.frames = { { -100.0f, -20.0f }, { -110.0f, -30.0f } };
    a->aliasing.seconds = 10.0;
    a->aliasing.nyquistHz = 24000.0;
    const ResultPtr b = makeResult ("Ref", 11);
    auto input = twoSlots (5, a, b);
    input.held = { b };

    // Counted once the input is filled, so the one owner more found below is the plan.
    const auto before = a.use_count();
    auto plan = planChart (input);
    EXPECT_EQ (plan.picture, CurvePlan::Picture::set);
    EXPECT_EQ (plan.spectrogram.levels.get(), &a->aliasing.frames); // no copy of a level
    EXPECT_EQ (a.use_count(), before + 1);                          // the whole result kept alive
    EXPECT_NEAR (plan.spectrogram.yMax, 24.0, 1e-12);
    EXPECT_EQ (plan.spectrogram.floor, -150.0f);
    EXPECT_EQ (plan.spectrogram.unit, "dBFS");
    EXPECT_TRUE (plan.curves.empty());
    expectAxis (plan.xAxis, 1, 0.0, 10.0, "s", 1);
    expectAxis (plan.yAxis, 1, 0.0, 24.0, "kHz", 0);

    struct Case
    {
        bool slotA;
        int kind;
        double rate;
        double kHz; // rate / 2000
    };
    const Case cases[] = { { false, 11, 48000.0, 24.0 }, { true, 12, 48000.0, 24.0 }, { true, 12, 44100.0, 22.05 } };
    for (const auto& c : cases)
    {
        auto other = makeResult ("Sat", c.kind, c.rate);
        // Each case has the full frames, so the picture is cleared because of the slot or the
        // kind, not for lack of data. The empty axes ignore the copied values too: time ends at 1
        // instead of 10 s, and at 44100 the top is 22.05 kHz although nyquistHz is 24000.
        other->aliasing = a->aliasing;
        input.resultA = other;
        input.slotALoaded = c.slotA;
        plan = planChart (input);
        EXPECT_EQ (plan.picture, CurvePlan::Picture::clear);
        expectAxis (plan.xAxis, 1, 0.0, 1.0, "s", 1);
        expectAxis (plan.yAxis, 1, 0.0, c.kHz, "kHz", 0);
    }
}

TEST (AliasingChart, WorstLinesRangeAndGaps)
{
    struct Case
    {
        double largest;
        double bottom, top; // top = min(10, 10 ceil((m + 10) / 10)), m at least -80; bottom = top - 140
    };
    // -95 is raised to -80, then 10 ceil(-70 / 10) = -70; -20 gives 10 ceil(-10 / 10) = -10; 5
    // gives 10 ceil(15 / 10) = 20, held to 10.
    const Case cases[] = { { -95.0, -210.0, -70.0 }, { -20.0, -150.0, -10.0 }, { 5.0, -130.0, 10.0 } };
    for (const auto& c : cases)
    {
        auto input = twoSlots (5, lines ("Sat", { -150.0, c.largest, -205.0, gap }));
        input.aview = 1;
        const auto plan = planAliasingChart (input, false);
        expectAxis (plan.yAxis, 1, c.bottom, c.top, "dBc", 0);
        EXPECT_EQ (plan.picture, CurvePlan::Picture::clear);
        const auto* worst = findCurve (plan, "A  Sat  (worst line)");
        ASSERT_NE (worst, nullptr);
        // In the first case the axis reaches down to -210, so the gap comes from the level itself
        // and not from the axis's lower end.
        EXPECT_TRUE (std::isnan (worst->y[2])); // -205 dBc is a gap
        EXPECT_TRUE (std::isnan (worst->y[3]));
        // The total has three values for four test sines: drawn to the shorter.
        const auto* total = findCurve (plan, "ALL NON-HARMONIC");
        ASSERT_NE (total, nullptr);
        EXPECT_EQ (total->x.size(), 3u);
        EXPECT_TRUE (total->dashed);
    }

    auto input = twoSlots (5, lines ("Sat", { -100.0 }, 96000.0), lines ("Ref", { -90.0 }));
    input.aview = 1;
    auto plan = planAliasingChart (input, false);
    expectAxis (plan.xAxis, 0, 900.0, 20000.0, "Hz", 0);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "B  Ref", "A  Sat  (worst line)", "ALL NON-HARMONIC" }));
    // B stays at 48000; half of A's 32000 is below 20000, so the axis now ends at 16000.
    input.resultA = lines ("Sat", { -100.0 }, 32000.0);
    expectAxis (planAliasingChart (input, false).xAxis, 0, 900.0, 16000.0, "Hz", 0);
}

TEST (AliasingChart, ImdSpectraAndTheMultitone)
{
    auto a = makeResult ("Sat", 13);
    a->imd.displayHz = { 20.0, 1000.0, 20000.0 };
    a->imd.displayDb = { -150.0, -6.0, -230.0 };
    auto input = twoSlots (6, a);
    auto plan = planAliasingChart (input, true);
    expectAxis (plan.xAxis, 0, 20.0, 24000.0, "Hz", 0);
    // The -230 becomes a gap and does not pull the axis down: the bottom follows from -150, with
    // 10 dB of room below it.
    expectAxis (plan.yAxis, 1, -160.0, 10.0, "dBFS", 0); // 20 floor(-160 / 20)
    EXPECT_TRUE (std::isnan (plan.curves[0].y[2]));
    // The result stays in the input, but with slot A unloaded its levels no longer set the range.
    input.slotALoaded = false;
    expectAxis (planAliasingChart (input, true).yAxis, 1, -140.0, 10.0, "dBFS", 0);

    const auto multitone = [] (const juce::String& plugIn)
    {
        auto result = makeResult (plugIn, 16);
        result->multitone.toneHz = { 100.0, 1000.0 };
        result->multitone.toneDb = { -20.0, -20.0 };
        result->multitone.displayHz = { 50.0, 500.0 };
        result->multitone.displayDb = { -120.0, -110.0 };
        return result;
    };
    input = twoSlots (6, multitone ("Sat"), multitone ("Ref"));
    input.iview = 3;
    plan = planAliasingChart (input, true);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "B  Ref", "TONES", "A  BETWEEN THE TONES" }));
    EXPECT_FLOAT_EQ (plan.curves[1].width, 1.6f);
    EXPECT_TRUE (plan.curves[1].glow);
    EXPECT_FALSE (plan.curves[2].glow);
}
} // namespace
