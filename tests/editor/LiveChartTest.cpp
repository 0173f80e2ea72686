// The LIVE tab's plan from snapshots made by hand.

#include "ChartFixtures.h"
#include "editor/ChartPlan.h"
#include "editor/LiveChart.h"

#include <algorithm>

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

std::shared_ptr<LiveAnalyser::Snapshot> snapshot (double rate = 48000.0)
{
    // Only the first band is usable on every count: the second has low coherence and the third
    // almost no input. The gain is -6 in all three, so a hole in the music curve can only come
    // from those two conditions. The tests change single fields from here.
    auto s = std::make_shared<LiveAnalyser::Snapshot>();
    s->sampleRate = rate;
    s->seconds = 2.0;
    s->frequencyHz = { 100.0, 1000.0, 10000.0 };
    s->inputDb = { -20.0, -20.0, -120.0 };
    s->outputDb = { -26.0, -26.0, -250.0 };
    s->gainDb = { -6.0, -6.0, -6.0 };
    s->coherence = { 0.99, 0.5, 0.99 };
    s->gainTimes = { 0.0 };
    s->gainHistory = { -6.0 }; // input came in
    return s;
}

ChartInput live (std::shared_ptr<LiveAnalyser::Snapshot> s, int lview)
{
    auto input = twoSlots (7, nullptr);
    // This name comes back in the curve names, as in "A  Gain".
    input.slotAName = "Gain";
    input.live = std::move (s);
    input.lview = lview;
    return input;
}

TEST (LiveChart, NoAudioYetAndTheFrequencyRange)
{
    // The rest of the snapshot stays full of data, so this shows that zero seconds alone counts as
    // no audio, just as a null snapshot does.
    auto empty = snapshot();
    empty->seconds = 0.0;
    for (auto s : { std::shared_ptr<LiveAnalyser::Snapshot>(), empty })
    {
        const auto plan = planLiveChart (live (s, 1));
        EXPECT_EQ (plan.viewMessage, liveNoInputText);
        expectAxis (plan.xAxis, 0, 20.0, 20000.0, "Hz", 0);
        expectAxis (plan.yAxis, 1, -12.0, 12.0, "dB", 1); // TRANSFER's own, not the last tab's
    }

    struct Case
    {
        double rate, top; // min(0.45 rate, 20000)
    };
    // 0.45 * 48000 = 21600 is cut to 20000, while 0.45 * 44100 = 19845 stays below the cap.
    for (const auto& c : { Case { 48000.0, 20000.0 }, Case { 44100.0, 19845.0 } })
        for (const auto lview : { 0, 1 })
            expectAxis (planLiveChart (live (snapshot (c.rate), lview)).xAxis, 0, 20.0, c.top, "Hz", 0);

    // Audio has run for two seconds and input came in, but there are no bands yet: a different
    // message from the one for no input.
    auto waiting = snapshot();
    waiting->frequencyHz.clear();
    EXPECT_EQ (planLiveChart (live (waiting, 0)).viewMessage, "Waiting for the input...");

    const auto plan = planLiveChart (live (snapshot(), 0));
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "INPUT", "A  Gain" }));
    EXPECT_TRUE (std::isnan (plan.curves[1].y[2])); // below -199
    expectAxis (plan.yAxis, 1, -120.0, 0.0, "dB", 0);
}

TEST (LiveChart, TheMusicCurveKeepsOnlyCoherentBandsWithInput)
{
    auto input = live (snapshot(), 1);
    auto twin = makeResult ("Gain", 0);
    // The sweep comes from the twin's own response, with its own two frequencies; it need not
    // match the three bands of the snapshot.
    twin->response.freq = { 100.0, 1000.0 };
    twin->response.magnitudeDb = { -6.0, -6.0 };
    input.resultA = twin;
    auto plan = planLiveChart (input);
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "SWEEP (TWIN)", "", "ON THE MUSIC" }));
    const auto& music = plan.curves[2].y;
    EXPECT_DOUBLE_EQ (music[0], -6.0);
    EXPECT_TRUE (std::isnan (music[1])); // coherence 0.5
    EXPECT_TRUE (std::isnan (music[2])); // input -120 dB
    EXPECT_TRUE (plan.symmetric);

    auto incoherent = snapshot();
    // Just too low in every band. The curve is then left out altogether instead of being drawn as
    // nothing but holes.
    incoherent->coherence.assign (3, 0.79);
    input.live = incoherent;
    EXPECT_EQ (namesOf (planLiveChart (input).curves), (std::vector<juce::String> { "SWEEP (TWIN)", "" }));

    // Coherence and input levels shorter than the frequency list: nothing read past them.
    auto ragged = snapshot();
    ragged->coherence.resize (1);
    input.live = ragged;
    // Without a twin result there is no sweep curve, so the music curve moves from index 2 to
    // index 1.
    input.resultA = nullptr;
    plan = planLiveChart (input);
    ASSERT_EQ (plan.curves.size(), 2u);
    // Three frequencies but one coherence value: the curve ends with the shortest list.
    EXPECT_EQ (plan.curves[1].y.size(), 1u);
}

TEST (LiveChart, LoudnessAndGainHistories)
{
    auto s = snapshot();
    s->loudnessTimes = { -1.0, 0.0 };
    // The first value is too low to draw and becomes a hole, and the second keeps the curve alive.
    // The short-term history has no usable value at all, so it gets no curve, and neither does the
    // integrated loudness at -300.
    s->momentaryHistory = { -130.0, -20.0 };
    s->shortTermHistory = { -300.0, -300.0 };
    s->integratedLufs = -300.0;
    auto plan = planLiveChart (live (s, 2));
    EXPECT_EQ (namesOf (plan.curves), std::vector<juce::String> { "MOMENTARY" });
    EXPECT_TRUE (std::isnan (plan.curves[0].y[0]));
    s->integratedLufs = -23.0;
    plan = planLiveChart (live (s, 2));
    EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "MOMENTARY", "INTEGRATED" }));
    // One figure drawn as a level line of two points from -30 to 0 seconds, although the histories
    // cover only the last second.
    EXPECT_EQ (plan.curves[1].x, (std::vector<double> { -30.0, 0.0 }));
    expectAxis (plan.yAxis, 1, -60.0, 0.0, "LUFS", 0);

    s->gainTimes = { -0.01, 0.0 };
    s->gainHistory = { -150.0, gap }; // input, but the output 150 dB below it
    plan = planLiveChart (live (s, 3));
    EXPECT_TRUE (plan.curves.empty());
    // One step that is not a gap is enough to prove input, so the blame goes to the output and not
    // to a missing input.
    EXPECT_EQ (plan.viewMessage, "Silence at the output");
    s->gainHistory = { -6.0, -6.0 };
    EXPECT_EQ (namesOf (planLiveChart (live (s, 3)).curves), std::vector<juce::String> { "A  GAIN (OUT - IN)" });
}

// The audio runs but nothing comes in: every view says so in the same words, none draws from
// an earlier input's leftovers of silence, and none falls back to "Measuring..." for ever.
TEST (LiveChart, NoInputIsToldInTheSameWordsOnEveryView)
{
    // Built from an empty snapshot, not from the helper, so it has no bands either. SPECTRUM must
    // still give the no-input text and not "Waiting for the input...".
    auto quiet = std::make_shared<LiveAnalyser::Snapshot>();
    quiet->seconds = 12.0;
    quiet->gainTimes = { -0.02, -0.01, 0.0 };
    quiet->gainHistory = { gap, gap, gap }; // every 10 ms step below the input's gate
    quiet->loudnessTimes = { -0.1, 0.0 };
    quiet->momentaryHistory = quiet->shortTermHistory = { -300.0, -300.0 };
    quiet->side = quiet->mid = { 0.0, 0.0 };

    struct Case
    {
        int lview;
        const char* name;
    };
    const Case cases[] = { { 0, "SPECTRUM" }, { 1, "TRANSFER" }, { 2, "LOUDNESS" }, { 3, "GAIN" }, { 4, "STEREO" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = live (quiet, c.lview);
        // A twin at work is the state in which an empty chart could be taken for one still being
        // measured.
        input.twinALive = true;
        // Goes through the general plan, since that is where a view's own message ends up as the
        // chart's message.
        const auto plan = planChart (input);
        EXPECT_TRUE (plan.curves.empty());
        EXPECT_EQ (plan.message, liveNoInputText);
    }

    // An instrument playing with nothing in: the views that show the output draw it.
    auto playing = std::make_shared<LiveAnalyser::Snapshot> (*quiet);
    playing->momentaryHistory = playing->shortTermHistory = { -20.0, -20.0 };
    playing->side = { 0.1, -0.1 };
    playing->mid = { 0.5, 0.4 };
    EXPECT_FALSE (planChart (live (playing, 2)).curves.empty());
    EXPECT_FALSE (planChart (live (playing, 4)).curves.empty());
    EXPECT_EQ (planChart (live (playing, 3)).message, liveNoInputText); // no input, no gain
}

TEST (LiveChart, StereoFiguresScaleTheLoudestPointToNineTenths)
{
    // Turns left and right into side and mid by 45 degrees. For left only, 0.5 gives side = mid =
    // 0.354, a point on the diagonal; for mono the side is 0 and the mid is 0.707.
    const double r = std::sqrt (0.5);
    struct Case
    {
        const char* name;
        std::vector<double> left, right;
        bool onMono, onLeft;
    };
    const Case cases[] = {
        { "mono", { 0.5, -0.25, 0.1 }, { 0.5, -0.25, 0.1 }, true, false },
        { "left only", { 0.5, -0.25, 0.1 }, { 0.0, 0.0, 0.0 }, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = snapshot();
        for (size_t i = 0; i < c.left.size(); ++i)
        {
            s->side.push_back ((c.left[i] - c.right[i]) * r);
            s->mid.push_back ((c.left[i] + c.right[i]) * r);
        }
        const auto plan = planLiveChart (live (s, 4));
        EXPECT_EQ (namesOf (plan.curves), (std::vector<juce::String> { "MONO", "L", "R", "OUTPUT" }));
        // The output is drawn after the three guide lines, so it is the last curve.
        const auto& out = plan.curves.back();
        double largest = 0.0;
        for (size_t i = 0; i < out.x.size(); ++i)
        {
            // Exact, because equal channels subtract to exactly 0 and scaling keeps it there.
            if (c.onMono)
                EXPECT_EQ (out.x[i], 0.0);
            if (c.onLeft)
                EXPECT_NEAR (out.x[i], out.y[i], 1e-12);
            largest = std::max ({ largest, std::abs (out.x[i]), std::abs (out.y[i]) });
        }
        // The larger coordinate counts, not the distance from the centre: the mono peak of 0.707
        // and the left-only peak of 0.354 both end at 0.9.
        EXPECT_NEAR (largest, 0.9, 1e-12);
    }

    auto silent = snapshot();
    // Lists of unequal length and peaks of 1e-7 at most: this must count as silence and not be
    // blown up to nine tenths.
    silent->side = { 0.0, 1e-8 };
    silent->mid = { 1e-7 };
    const auto plan = planLiveChart (live (silent, 4));
    EXPECT_TRUE (plan.curves.empty());
    EXPECT_EQ (plan.viewMessage, "Silence at the output");
}
} // namespace
