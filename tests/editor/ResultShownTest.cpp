// A result in is a result shown: once the twin of A has the result of the view, the chart draws
// it or says in words why nothing is drawn, on every tab and view; "Measuring..." stands only
// while that view's measurement runs.

#include "ChartFixtures.h"
#include "tests/ReferenceTwin.h"
#include "editor/ChartMessage.h"
#include "editor/ChartPlan.h"
#include "editor/Tabs.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace
{
using namespace trelka::plugin;
using namespace trelka::test;

struct ViewCase
{
    Tab tab;
    int view; // the tab's view setting
    MeasurementKind kind;
};

// Every view of the tabs that measure through the twins, with the kind the processor has A's
// twin measure for it. PROGRAM, which needs audio, has its own test.
const ViewCase everyView[] = {
    { Tab::linear, 0, MeasurementKind::response },
    { Tab::linear, 1, MeasurementKind::response },
    { Tab::linear, 2, MeasurementKind::response },
    { Tab::linear, 3, MeasurementKind::response },
    { Tab::harmonics, 0, MeasurementKind::harmonics },
    { Tab::harmonics, 1, MeasurementKind::harmonics },
    { Tab::distortion, 0, MeasurementKind::sineSpectrum },
    { Tab::distortion, 1, MeasurementKind::thdAgainstLevel },
    { Tab::distortion, 2, MeasurementKind::thdAgainstFrequency },
    { Tab::distortion, 3, MeasurementKind::responseAtLevels },
    { Tab::dynamics, 0, MeasurementKind::staticCurve },
    { Tab::dynamics, 1, MeasurementKind::attackRelease },
    { Tab::dynamics, 2, MeasurementKind::scope },
    { Tab::dynamics, 3, MeasurementKind::scope },
    { Tab::time, 0, MeasurementKind::decay },
    { Tab::time, 1, MeasurementKind::noise },
    { Tab::aliasing, 0, MeasurementKind::aliasingSpectrogram },
    { Tab::aliasing, 1, MeasurementKind::aliasingWorstLines },
    { Tab::imd, 0, MeasurementKind::imdSmpte },
    { Tab::imd, 1, MeasurementKind::imdCcif },
    { Tab::imd, 2, MeasurementKind::imdDfd },
    { Tab::imd, 3, MeasurementKind::multitone },
};

ChartInput withView (const ViewCase& c, ResultPtr a, ResultPtr b = nullptr)
{
    auto input = twoSlots (tabValue (c.tab), std::move (a), std::move (b));
    input.view = input.hview = input.dview = input.yview = input.tview = input.aview = input.iview = c.view;
    input.twinALive = true; // the worst case: the twin measures on its own
    return input;
}

bool drawsSomething (const CurvePlan& plan)
{
    return ! plan.curves.empty() || plan.picture == CurvePlan::Picture::set;
}

// Each reference measured once on every kind, refined, as A's twin would publish it.
class ResultShown : public ::testing::Test
{
protected:
    static ResultPtr of (const juce::String& spec, MeasurementKind kind)
    {
        static std::map<std::pair<juce::String, int>, ResultPtr> measured;
        auto& result = measured[{ spec, static_cast<int> (kind) }];
        if (result == nullptr)
        {
            ReferenceTwin reference (spec);
            result = std::make_shared<Twin::Result> (reference.measure (kind, -18.0));
            result->pluginName = spec;
            result->settings.kind = kind;
            result->sampleRate = reference.rate;
            result->refined = true;
        }
        return result;
    }
};

const char* const linearReferences[] = { "gain:0", "comb:1:241" };

const char* const thdUnder = "THD under ";
const char* const floatNoise = ": the float noise of the arithmetic";

TEST_F (ResultShown, ALinearPlugInsRefinedResultIsDrawnOrToldOnEveryView)
{
    // The views of a linear plug-in that have nothing to draw, and what they say instead; every
    // other view draws. The THD of a linear plug-in is the float noise of the arithmetic, some
    // 160 dB down, below the -150 dB a THD curve keeps; the gain's at every frequency too, and so
    // are its harmonics once the sweep's own ringing is taken out of their windows. The comb's
    // is too: its resonances lift a tone 25 dB and its notches take one 6 dB down, and the float
    // noise is judged against the louder of the tone played and its answer, on its harmonics as on
    // its stepped sines (its answer as the sweep passes a tone holds the ring of every resonance
    // passed in the last second), and what its ring leaves at the bottom of H2's window is no
    // reading: its harmonics and branches say the floor they lie under, not the float noise at
    // every frequency.
    // With silence in, a linear plug-in gives only zeros.
    struct Told
    {
        const char* reference;
        Tab tab;
        int view;
        const char* starts;
        const char* ends;
    };
    const Told told[] = {
        { "gain:0", Tab::distortion, 1, thdUnder, floatNoise },
        { "gain:0", Tab::distortion, 2, thdUnder, floatNoise },
        { "gain:0", Tab::time, 1, "Digital silence: nothing comes out", "" },
        { "gain:0", Tab::harmonics, 0, "Harmonics under ", floatNoise },
        { "gain:0", Tab::harmonics, 1, "Branches under ", floatNoise },
        { "comb:1:241", Tab::harmonics, 0, "H2 and THD", " under the floor where they have gaps" },
        { "comb:1:241", Tab::harmonics, 1, "Branches left out where the harmonics they rest on lie under the floor", "" },
        { "comb:1:241", Tab::distortion, 1, thdUnder, floatNoise },
        { "comb:1:241", Tab::distortion, 2, thdUnder, floatNoise },
        { "comb:1:241", Tab::time, 1, "Digital silence: nothing comes out", "" },
    };
    for (const auto* reference : linearReferences)
        for (const auto& c : everyView)
        {
            SCOPED_TRACE (juce::String (reference) + " " + tabNames[static_cast<size_t> (tabValue (c.tab))] + " view "
                          + juce::String (c.view));
            const auto plan = planChart (withView (c, of (reference, c.kind)));
            const auto* tell = std::find_if (std::begin (told), std::end (told), [&] (const Told& t)
                                             { return reference == juce::String (t.reference) && t.tab == c.tab && t.view == c.view; });
            if (tell == std::end (told))
            {
                EXPECT_TRUE (drawsSomething (plan));
                continue;
            }
            EXPECT_FALSE (drawsSomething (plan));
            EXPECT_TRUE (plan.message.startsWith (tell->starts) && plan.message.endsWith (tell->ends)) << plan.message;
            EXPECT_NE (plan.message, "Measuring...");
        }

    // The words of the THD: at every level against level, at every frequency against frequency.
    for (const auto& [view, every] : { std::pair { 1, "dB at every level" }, std::pair { 2, "dB at every frequency" } })
        EXPECT_TRUE (planChart (withView ({ Tab::distortion, view, {} }, of ("gain:0", view == 1 ? MeasurementKind::thdAgainstLevel
                                                                                                : MeasurementKind::thdAgainstFrequency)))
                         .message.contains (every));
}

// Until the view's own result comes, the chart says it is measuring: a result of the tab shown
// before is not this view's.
TEST_F (ResultShown, MeasuringOnlyUntilTheViewsOwnResultComes)
{
    for (const auto& c : everyView)
    {
        SCOPED_TRACE (juce::String (tabNames[static_cast<size_t> (tabValue (c.tab))]) + " view " + juce::String (c.view));
        const auto other = c.kind == MeasurementKind::response ? MeasurementKind::noise : MeasurementKind::response;
        auto input = withView (c, of ("gain:0", other));
        input.held.clear();
        if (drawsSomething (planChart (input)))
            continue; // a view that draws whatever carries its record (LINEAR draws DISTORTION's response)
        EXPECT_EQ (planChart (input).message, "Measuring...");
        input.twinALive = false; // LIVE off and no RUN: nothing measures
        EXPECT_EQ (planChart (input).message, "Press RUN to measure the plug-in");
        input.runPendingA = true;
        EXPECT_EQ (planChart (input).message, "Measuring...");
    }
}

// A slot whose plug-in hung in a measurement and was set aside: every chart says so, under the
// other slot's curves as well as on an empty chart.
TEST_F (ResultShown, ASetAsideSlotIsToldOnEveryChart)
{
    const juce::String hung ("the plug-in hung during a measurement and was set aside");
    for (const auto& c : everyView)
    {
        SCOPED_TRACE (juce::String (tabNames[static_cast<size_t> (tabValue (c.tab))]) + " view " + juce::String (c.view));
        const auto measured = of ("comb:1:241", c.kind);

        // A set aside (its results forgotten), B drawn.
        auto input = withView (c, nullptr, measured);
        input.twinErrorA = hung;
        auto plan = planChart (input);
        if (drawsSomething (plan))
            EXPECT_TRUE (plan.note.contains ("A: " + hung)) << plan.note;
        else
            EXPECT_TRUE (plan.message.contains (hung)) << plan.message;

        // B set aside, A drawn or telling its own reason.
        input = withView (c, measured);
        input.slotBLoaded = true;
        input.twinErrorB = hung;
        plan = planChart (input);
        EXPECT_TRUE ((drawsSomething (plan) ? plan.note : plan.message).contains ("B: " + hung));
    }
}
} // namespace

namespace
{
// B's THD against frequency in the legend with no curve drawn (a gain's lies under the float noise
// everywhere): the note says why beside A's curves, as the chart's message does when nothing is
// drawn; A's own THD draws and is not said to lie there.
TEST_F (ResultShown, BsThdInTheLegendWithoutACurveSaysWhy)
{
    const auto input = withView ({ Tab::distortion, 2, MeasurementKind::thdAgainstFrequency },
                                 of ("tanh:6", MeasurementKind::thdAgainstFrequency),
                                 of ("gain:0", MeasurementKind::thdAgainstFrequency));
    const auto plan = planChart (input);
    ASSERT_TRUE (drawsSomething (plan));
    EXPECT_TRUE (plan.note.contains ("B: THD under -150 dB at every frequency: the float noise of the arithmetic")) << plan.note;
    EXPECT_FALSE (plan.note.startsWith ("THD under")) << plan.note;
}
} // namespace
