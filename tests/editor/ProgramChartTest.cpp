// The PROGRAM tab's plan from results made by hand.

#include "ChartFixtures.h"
#include "editor/ChartPlan.h"
#include "editor/ProgramChart.h"

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

ResultPtr render (const juce::String& plugIn, int id, int programId = 1)
{
    auto result = makeResult (plugIn, 17);
    result->id = id;
    result->programId = programId;
    auto& p = result->program;
    p.seconds = 3.0;
    p.freq = { 100.0, 1000.0, 10000.0 };
    p.ltasInDb = { -30.0, -40.0, -60.0 };
    p.ltasOutDb = { -31.0, -41.0, -250.0 };
    p.diffAll = { -1.0, -1.0, gap };
    p.diffVoiced = { -0.5, -0.5, -0.5 };
    p.diffSibilant = { gap, gap, gap };
    p.spectrogramOut = { { -50.0f, -60.0f } };
    p.framesOther = 70; // 3 s of 4096-sample frames every 2048
    result->programOutput = std::make_shared<juce::AudioBuffer<float>> (2, 16);
    return result;
}

ChartInput program (ResultPtr a, ResultPtr b, int rview)
{
    auto input = twoSlots (11, std::move (a), std::move (b));
    input.programLoaded = true;
    input.rview = rview;
    return input;
}

std::shared_ptr<ProgramNull::Result> nulled (int idA, int idB, double residualDb)
{
    auto result = std::make_shared<ProgramNull::Result>();
    result->idA = idA;
    result->idB = idB;
    result->test.ran = true;
    result->test.aligned = true;
    result->program.framesOther = 70;
    result->program.freq = { 100.0, 1000.0 };
    result->program.ltasInDb = { -30.0, -40.0 };
    result->program.ltasOutDb = { residualDb, residualDb };
    return result;
}

TEST (ProgramChart, TheMessagesOfTheTab)
{
    struct Case
    {
        bool slotA, slotB, programLoaded;
        int rview;
        int programIdOfB;
        int nulledIdA; // -1: no null result
        const char* message;
    };
    const Case cases[] = {
        { true, true, false, 0, 1, -1, "Drop an audio file here, or press LOAD AUDIO" },
        { true, false, true, 3, 1, -1, "Load B to null it against A" },
        { true, true, true, 3, 1, -1, "Nulling A against B..." },
        { true, true, true, 3, 1, 5, "Nulling A against B..." },             // a null of an older pair
        { true, true, true, 3, 2, -1, "Nulling waits for B to render the same audio" }, // B rendered another file
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        auto input = program (render ("Eq", 7), render ("Ref", 8, c.programIdOfB), 3);
        input.rview = c.rview;
        input.slotALoaded = c.slotA;
        input.slotBLoaded = c.slotB;
        input.programLoaded = c.programLoaded;
        if (c.nulledIdA >= 0)
            input.nulled = nulled (c.nulledIdA, 8, -80.0);
        const auto plan = planChart (input);
        EXPECT_TRUE (plan.curves.empty());
        EXPECT_EQ (plan.nullA != nullptr, c.slotB && c.programLoaded && c.programIdOfB == 1);
        EXPECT_EQ (plan.message, c.message);
    }
}

// Without audio each view shows its own axes, empty, never those of the tab shown before.
TEST (ProgramChart, WithoutAudioEachViewHasItsOwnAxes)
{
    struct Case
    {
        int rview;
        int xScale;
        double xMax;
        const char* xUnit;
        double yMin, yMax;
        const char* yUnit;
    };
    const Case cases[] = {
        { 0, 0, 20000.0, "Hz", -120.0, 0.0, "dB" },
        { 1, 0, 20000.0, "Hz", -6.0, 6.0, "dB" },
        { 2, 1, 1.0, "s", 0.0, 24.0, "kHz" }, // 1 s until a render gives its length; to Nyquist at 48 kHz
        { 3, 0, 20000.0, "Hz", -160.0, 0.0, "dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rview);
        auto input = program (render ("Eq", 7), render ("Ref", 8), c.rview);
        input.programLoaded = false;
        const auto plan = planChart (input);
        EXPECT_TRUE (plan.curves.empty());
        EXPECT_EQ (plan.picture, CurvePlan::Picture::clear);
        EXPECT_EQ (plan.message, "Drop an audio file here, or press LOAD AUDIO");
        ASSERT_TRUE (plan.xAxis.has_value() && plan.yAxis.has_value());
        EXPECT_EQ (plan.xAxis->scale, c.xScale);
        EXPECT_EQ (plan.xAxis->max, c.xMax);
        EXPECT_EQ (plan.xAxis->unit, c.xUnit);
        EXPECT_EQ (plan.yAxis->min, c.yMin);
        EXPECT_EQ (plan.yAxis->max, c.yMax);
        EXPECT_EQ (plan.yAxis->unit, c.yUnit);
    }
}

TEST (ProgramChart, NullHandsOverTheCurrentPairAndShowsOnlyItsOwnResult)
{
    auto input = program (render ("Eq", 7), render ("Ref", 8), 3);
    auto plan = planProgramChart (input);
    EXPECT_EQ (plan.nullA, input.resultA);
    EXPECT_EQ (plan.nullB, input.resultB);

    // A render without its audio is not handed over.
    auto silent = render ("Ref", 9);
    silent->programOutput = nullptr;
    input.resultB = silent;
    EXPECT_EQ (planProgramChart (input).nullA, nullptr);

    input = program (render ("Eq", 7), render ("Ref", 8), 3);
    input.nulled = nulled (7, 8, -80.0);
    plan = planProgramChart (input);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "A  Eq", "A - B  RESIDUAL" }));
    EXPECT_FLOAT_EQ (plan.curves[0].alpha, 0.6f);
    EXPECT_TRUE (plan.curves[1].glow);
    expectAxis (plan.yAxis, 1, -160.0, 0.0, "dB", 0);

    // Identical plug-ins null below -199 dB: A alone.
    input.nulled = nulled (7, 8, -250.0);
    EXPECT_EQ (namesOf (planProgramChart (input).curves), std::vector<juce::String> { "A  Eq" });
}

TEST (ProgramChart, SpectrumDifferenceAndSpectrogram)
{
    auto input = program (nullptr, render ("Ref", 8), 0);
    input.slotALoaded = false;
    auto plan = planProgramChart (input);
    EXPECT_EQ (namesOf (plan.curves), std::vector<juce::String> { "B  Ref" }); // no INPUT without A
    EXPECT_TRUE (std::isnan (plan.curves[0].y[2]));                            // -250 dropped

    input = program (render ("Eq", 7), render ("Ref", 8), 0);
    plan = planProgramChart (input);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "INPUT", "B  Ref", "A  Eq" }));
    EXPECT_EQ (plan.picture, CurvePlan::Picture::clear);
    expectAxis (plan.xAxis, 0, 20.0, 20000.0, "Hz", 0);

    input.rview = 1;
    plan = planProgramChart (input);
    // SIBILANTS has no finite value and is left out.
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "B  Ref", "A  Eq  (all frames)", "VOWELS" }));
    EXPECT_TRUE (plan.symmetric);

    input.rview = 2;
    plan = planProgramChart (input);
    EXPECT_EQ (plan.picture, CurvePlan::Picture::set);
    EXPECT_EQ (plan.spectrogram.levels.get(), &input.resultA->program.spectrogramOut);
    EXPECT_EQ (plan.spectrogram.floor, -140.0f);
    EXPECT_EQ (plan.spectrogram.top, -10.0f);
    EXPECT_EQ (plan.spectrogram.unit, "dB");
    expectAxis (plan.xAxis, 1, 0.0, 3.0, "s", 1);
    expectAxis (plan.yAxis, 1, 0.0, 24.0, "kHz", 0);
    EXPECT_TRUE (plan.curves.empty());
}

// A null that did not run shows no curve and says why; one that found no lag to line B up
// with A shows what is left, and says it is no null.
TEST (ProgramChart, ANullThatDidNotRunOrFoundNoAlignmentIsSaid)
{
    auto input = program (render ("Eq", 7), render ("Ref", 8), 3);
    auto notRun = nulled (7, 8, -80.0);
    notRun->test = {};
    notRun->test.notRun = "too short for a null test: 1000 samples, at least 1024";
    notRun->program = {};
    input.nulled = notRun;
    auto plan = planChart (input);
    EXPECT_TRUE (plan.curves.empty());
    EXPECT_EQ (plan.message, "Too short for a null test: 1000 samples, at least 1024");

    auto unaligned = nulled (7, 8, -0.3);
    unaligned->test.aligned = false;
    input.nulled = unaligned;
    plan = planProgramChart (input);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "A  Eq", "A - B  RESIDUAL" }));
    EXPECT_EQ (plan.note, "No alignment: no lag lines B up with A, so the residual is not a null");
}

// Material shorter than one analysis frame (4096 samples at 48 kHz) has no spectrum: every view
// says so instead of drawing nothing; the null, which runs on 1024 samples, too.
TEST (ProgramChart, MaterialShorterThanAFrameIsSaid)
{
    const auto shortRender = [] (const juce::String& plugIn, int id)
    {
        auto result = render (plugIn, id);
        result->program.framesOther = 0;
        result->program.seconds = 2000.0 / 48000.0;
        result->program.spectrogramOut.clear();
        return result;
    };
    const juce::String told ("The audio is 2000 samples long, shorter than one analysis frame of 4096: no spectrum");
    for (const int rview : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (rview);
        auto input = program (shortRender ("Eq", 7), shortRender ("Ref", 8), rview);
        auto ran = nulled (7, 8, -80.0);
        ran->program.framesOther = 0;
        ran->program.seconds = 2000.0 / 48000.0;
        input.nulled = ran;
        const auto plan = planChart (input);
        EXPECT_TRUE (plan.curves.empty());
        EXPECT_EQ (plan.message, told);
    }
}

// A render that holds a NaN or an infinity has no curve: every view names it, in place of a
// blank chart or a wait for a null that cannot come, or under the curves that are still drawn.
TEST (ProgramChart, ARenderHoldingNaNOrInfinityIsNamed)
{
    // As the twin publishes it: the rate, the length and the sample, no figure.
    const auto holding = [] (const juce::String& plugIn, int id, float value, int channel, int at)
    {
        auto result = makeResult (plugIn, 17);
        result->id = id;
        result->programId = 1;
        result->program.sampleRate = 48000.0;
        result->program.seconds = 3.0;
        result->program.nonFiniteOut = { true, channel, at, value };
        result->programOutput = std::make_shared<juce::AudioBuffer<float>> (2, 16);
        return result;
    };
    const juce::String aTold ("A: the output holds a NaN in the left channel at sample 100000 (2.083 s)");  // 100000 / 48000
    const juce::String bTold ("B: the output holds an infinity in the right channel at sample 24000 (0.500 s)");
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        bool badA, badB;
        int rview;
        juce::String message, note;
        std::vector<juce::String> curves;
    };
    const Case cases[] = {
        { true, false, 0, {}, aTold, { "B  Ref" } }, // B's curve stands
        { true, false, 1, {}, aTold, { "B  Ref" } },
        { true, false, 2, aTold, {}, {} },
        { true, false, 3, aTold, {}, {} },
        { false, true, 0, {}, bTold, { "INPUT", "A  Eq" } },
        { false, true, 1, {}, bTold, { "A  Eq  (all frames)", "VOWELS" } }, // no sibilant frame
        { false, true, 2, {}, bTold, {} },                                     // A's spectrogram
        { false, true, 3, bTold, {}, {} },                                     // never "waits for B"
        { true, true, 0, aTold + "; " + bTold, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rview) + (c.badA ? " A" : "") + (c.badB ? " B" : ""));
        auto input = program (c.badA ? holding ("Eq", 7, nan, 0, 100000) : render ("Eq", 7),
                              c.badB ? holding ("Ref", 8, inf, 1, 24000) : render ("Ref", 8), c.rview);
        auto notRun = nulled (7, 8, -80.0);
        notRun->test = {};
        notRun->test.notRun = "no null test: B's render holds an infinity in the right channel at sample 24000 (0.500 s)";
        notRun->program = {};
        input.nulled = notRun;
        const auto plan = planProgramChart (input);
        EXPECT_EQ (plan.viewMessage, c.message);
        EXPECT_EQ (plan.note, c.note);
        EXPECT_EQ (namesOf (plan.curves), c.curves);
    }
}

// A DIFFERENCE curve beyond ±48 dB (a band the plug-in mutes, 61 dB down) widens the range
// until it is drawn whole, never off the chart.
TEST (ProgramChart, DifferenceRangeFollowsItsCurves)
{
    struct Case
    {
        double deepest;
        double halfSpan; // the first step of which 88 % holds the curve
    };
    const Case cases[] = { { -5.0, 6.0 }, { -40.0, 48.0 }, { -61.0, 96.0 }, { -150.0, 192.0 }, { -199.0, 384.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.deepest);
        auto a = render ("Eq", 7);
        a->program.diffAll = { -1.0, c.deepest, -1.0 };
        auto input = program (a, nullptr, 1);
        input.slotBLoaded = false;
        const auto plan = planProgramChart (input);
        ASSERT_TRUE (plan.xAxis.has_value() && plan.yAxis.has_value());
        const auto fitted = trelka::ui::Chart::fitYAxis (plan.curves, *plan.xAxis, *plan.yAxis, plan.symmetric, plan.steps);
        EXPECT_EQ (fitted.min, -c.halfSpan);
        EXPECT_LE (fitted.min, c.deepest);
    }
}
} // namespace
