// The main view's loop and commands on a real processor: RUN, HOLD, CLEAR, the presets and the
// inspector, with the built-in references in the slots.

#include "tests/editor/EditorBench.h"
#include "tests/TestAccess.h"
#include "tests/TestPluginBundle.h"
#include "tests/ui/WidgetTestSupport.h"
#include "editor/LongSweepWait.h"

#include <cmath>

using trelka::plugin::TestAccess;

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

using Timer = EditorBench;

double magnitudeAt1k (const trelka::FrequencyResponse& response)
{
    size_t best = 0;
    for (size_t i = 0; i < response.freq.size(); ++i)
        if (std::abs (response.freq[i] - 1000.0) < std::abs (response.freq[best] - 1000.0))
            best = i;
    return response.magnitudeDb.at (best);
}

TEST_F (Timer, RunMeasuresWithALongSweepAndClearsItsStatusWhenItIsIn)
{
    setSettingValue ("live", 0.0f); // only RUN measures
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    EXPECT_EQ (v.parts().chart.getMessage(), "Press RUN to measure the plug-in");

    v.parts().runKey.onClick();
    EXPECT_EQ (v.parts().statusLine, "Measuring with a long sweep...");
    ASSERT_TRUE (pumpUntil ([&] { return v.parts().statusLine.isEmpty(); }, 30000)) << v.parts().statusLine;
    ASSERT_NE (v.parts().resultA, nullptr);
    EXPECT_TRUE (v.parts().resultA->refined);
    EXPECT_EQ (static_cast<int> (v.parts().resultA->settings.kind), 0);
    EXPECT_EQ (v.parts().resultA->message, "");
    EXPECT_NEAR (magnitudeAt1k (v.parts().resultA->response), 0.0, 0.05); // unity gain
    EXPECT_FALSE (v.parts().chart.getCurves().empty()); // drawn, nothing measuring any more
    EXPECT_NE (v.parts().chart.getMessage(), "Measuring...");
}

// TrelkaTestHang in slot A never comes back from a measurement: once twin A gives the job up,
// the chart and the status block say so, instead of "Measuring..." for ever.
TEST_F (Timer, APlugInThatHangsInAMeasurementIsToldNotMeasuredForEver)
{
    const auto plugIn = trelka::test::testPluginDescription ("TrelkaTestHang");
    ASSERT_TRUE (plugIn.has_value());
    juce::String error;
    ASSERT_TRUE (processor->loadSlot (0, *plugIn, {}, error, TrelkaProcessor::keepWhatWasLoaded)) << error;
    openEditor();
    auto& v = view();
    EXPECT_EQ (v.parts().chart.getMessage(), "Measuring...");

    ASSERT_TRUE (pumpUntil ([&] { return v.parts().chart.getMessage() != "Measuring..."; }, 60000));
    EXPECT_EQ (v.parts().chart.getMessage(), "Cannot measure: the plug-in hung during a measurement and was set aside");
    EXPECT_TRUE (v.statusLines().contains ("A: THE PLUG-IN HUNG DURING A MEASUREMENT AND WAS SET ASIDE"))
        << v.statusLines().joinIntoString (" | ");
}

TEST (LongSweepWait, DoneWhenEveryTwinAskedHasALongResultSinceOrNeverWill)
{
    struct Case
    {
        const char* what;
        std::array<LongSweepAsk, 2> asks;
        std::array<TwinProgress, 2> twins;
        bool done;
    };
    const LongSweepAsk none, asked { true, 4 };
    const TwinProgress waiting { true, false, 4, true }; // still the refined result it held when asked
    const TwinProgress quick { true, false, 5, false };
    const TwinProgress delivered { true, false, 5, true };
    const TwinProgress failed { true, true, 0, false };
    const TwinProgress emptied { false, false, 0, false };
    const Case cases[] = {
        { "nothing asked", { none, none }, { waiting, waiting }, true },
        { "an older long result", { asked, none }, { waiting, waiting }, false },
        { "a quick result since", { asked, none }, { quick, waiting }, false },
        { "a long result since", { asked, none }, { delivered, waiting }, true },
        { "A in, B not yet", { asked, asked }, { delivered, quick }, false },
        { "both in", { asked, asked }, { delivered, delivered }, true },
        { "only B was asked", { none, asked }, { emptied, delivered }, true },
        { "twin A could not open", { asked, asked }, { failed, delivered }, true },
        { "slot A emptied since", { asked, asked }, { emptied, delivered }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (longSweepsDone (c.asks, c.twins), c.done) << c.what;
}

// The text goes once every twin RUN asked has answered, however many that is, and never before
// the view holds the result it announced. The test ticks the view itself, back to back, so that
// twin B publishes while a tick runs about as often as between two: whenever it does, the tick
// must decide from the result it took, not from one that came in after.
TEST_F (Timer, TheLongSweepTextGoesOnceEveryTwinAskedHasAnswered)
{
    struct Case
    {
        const char* what;
        const char* specA; // nullptr: slot A empty
        bool twinAFails;
    };
    const Case cases[] = {
        { "only slot B loaded", nullptr, false },
        { "twin A could not be opened", "gain:0", true },
    };
    setSettingValue ("live", 0.0f);
    load (1, "gain:-6");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.specA != nullptr)
            load (0, c.specA);
        else
            processor->unloadSlot (0);
        openEditor();
        auto& v = view();
        v.stopTimer();
        if (c.twinAFails)
        {
            TestAccess::twin (*processor, 0).close();
            TestAccess::twinError (*processor, 0) = "the plug-in refused a second instance";
        }

        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE (run);
            const auto before = TestAccess::twin (*processor, 1).getResult();
            const auto beforeId = before != nullptr ? before->id : 0;
            v.parts().runKey.onClick();
            ASSERT_EQ (v.parts().statusLine, "Measuring with a long sweep...");

            // A twin's first job gives its copy the slot's state on the message thread: the
            // loop runs between the ticks as it does between the view's own.
            const auto end = juce::Time::getMillisecondCounter() + 30000;
            while (v.parts().statusLine.isNotEmpty() && juce::Time::getMillisecondCounter() < end)
            {
                v.timerCallback();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }
            ASSERT_TRUE (v.parts().statusLine.isEmpty()) << v.parts().statusLine;
            ASSERT_NE (v.parts().resultB, nullptr);
            EXPECT_TRUE (v.parts().resultB->refined);
            EXPECT_GT (v.parts().resultB->id, beforeId);
        }
        editor.reset();
        TestAccess::twinError (*processor, 0).clear();
    }
}

TEST_F (Timer, HoldKeepsTheSixNewestGoodResultsBeyondTheEditor)
{
    load (0, "gain:0");
    openEditor();

    // Seven different results of A, each held as it comes in.
    std::vector<std::shared_ptr<const Twin::Result>> held;
    for (int i = 0; i < 7; ++i)
    {
        const auto before = view().parts().resultA;
        view().setSetting ("level", -30.0f + (float) i);
        ASSERT_TRUE (pumpUntil ([&] { return view().parts().resultA != nullptr && view().parts().resultA != before
                                             && std::abs (view().parts().resultA->settings.levelDb - (-30.0f + (float) i)) < 0.01f; },
                                10000));
        held.push_back (view().parts().resultA);
        view().parts().holdKey.onClick();
    }

    ASSERT_EQ (processor->getHeldResults().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (processor->getHeldResults()[i], held[i + 1]); // the oldest went
        EXPECT_EQ (view().heldCurveName (*processor->getHeldResults()[i]), "H" + juce::String ((int) i + 1) + "  Reference Gain");
    }
    EXPECT_EQ (view().heldCurveName (*held[0]), "HOLD  Reference Gain");
    EXPECT_TRUE (view().parts().clearKey.isEnabled());

    // A failed measurement is never held: PROGRAM without an audio file.
    view().setSetting ("tab", 11.0f);
    ASSERT_TRUE (pumpUntil ([&] { return view().parts().resultA != nullptr && view().parts().resultA->message.isNotEmpty(); }, 10000));
    const auto before = processor->getHeldResults();
    view().parts().holdKey.onClick();
    EXPECT_EQ (processor->getHeldResults(), before);

    // Held curves belong to the processor: a new editor finds them; CLEAR forgets them.
    editor.reset();
    openEditor();
    EXPECT_EQ (processor->getHeldResults(), before);
    view().parts().clearKey.onClick();
    EXPECT_TRUE (processor->getHeldResults().empty());
}

TEST_F (Timer, PresetsWriteTheirSettingsAndKeepWhatTheyLeaveOpen)
{
    openEditor();
    struct Case
    {
        int preset;
        float tab, view, level, freq;
        const char* viewId;
        const char* status;
    };
    // Each from level -24 dBFS, 1500 Hz, LIVE off, on ALIASING.
    const Case cases[] = {
        { 2, 3, 0, -24, 997, "yview", "Preset: Compressor, static curve: threshold, ratio, knee" },
        { 0, 0, 0, -18, 1500, "view", "Preset: EQ, frequency response at -18 dBFS" },
        { 4, 2, 1, -24, 997, "dview", "Preset: Limiter, THD against level, up to 0 dBFS" },
        { 3, 4, 0, -12, 1500, "tview", "Preset: Reverb, decay: RT60, EDT and tail" },
        { -5, 0, 0, -18, 1500, "view", "Preset: EQ, frequency response at -18 dBFS" },
        { 9, 2, 1, -24, 997, "dview", "Preset: Limiter, THD against level, up to 0 dBFS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        setSettingValue ("level", -24.0f);
        setSettingValue ("freq", 1500.0f);
        setSettingValue ("live", 0.0f);
        setSettingValue ("tab", 5.0f);
        setSettingValue (c.viewId, 3.0f - c.view);

        trelka::test::GestureLog tabGestures (*processor->getSettingsTree().getParameter ("tab"));
        view().applyPreset (c.preset);
        EXPECT_FLOAT_EQ (settingValue ("tab"), c.tab);
        EXPECT_FLOAT_EQ (settingValue (c.viewId), c.view);
        EXPECT_FLOAT_EQ (settingValue ("level"), c.level);
        EXPECT_FLOAT_EQ (settingValue ("freq"), c.freq);
        EXPECT_FLOAT_EQ (settingValue ("live"), 1.0f);
        EXPECT_EQ (view().parts().statusLine, c.status);
        EXPECT_EQ (tabGestures.begins, 1);
        EXPECT_EQ (tabGestures.ends, 1);
    }
}

TEST_F (Timer, RunStartsTheInspectorOnlyWhereItMeasures)
{
    struct Case
    {
        float tab, pview;
        bool loadA;
        bool busy;
        const char* status;
    };
    const Case cases[] = {
        { 9, 1, true, false, "" },                  // IN THE DAW: nothing to start
        { 10, 0, false, false, "no plug-in loaded" }, // CHECKS with A empty
        { 9, 0, false, false, "no plug-in loaded" }, // BLOCK SIZE with A empty
        { 10, 0, true, true, "" },                  // CHECKS with A loaded
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tab) + " " + juce::String (c.pview));
        if (c.loadA)
            load (0, "gain:0");
        else
            processor->unloadSlot (0);
        setSettingValue ("tab", c.tab);
        setSettingValue ("pview", c.pview);
        openEditor();
        pumpUntil ([&] { return ! processor->getInspector().isBusy(); }, 10000);
        ASSERT_FALSE (processor->getInspector().isBusy());

        view().parts().runKey.onClick();
        EXPECT_EQ (processor->getInspector().isBusy(), c.busy);
        EXPECT_EQ (view().parts().statusLine, c.status);
        editor.reset();
    }
}

TEST_F (Timer, RunOnTheDawViewAsksNoTwinForASweep)
{
    setSettingValue ("live", 0.0f);
    setSettingValue ("tab", 9.0f);
    setSettingValue ("pview", 1.0f);
    load (0, "gain:0");
    openEditor();
    view().parts().runKey.onClick();
    EXPECT_EQ (view().parts().statusLine, "");
    pumpFor (1500);
    EXPECT_EQ (processor->getTwin (0).getResult(), nullptr);
}

TEST_F (Timer, NullResultsAreKnownByTheirPairOfIdsHoweverLarge)
{
    // With LIVE off twin A publishes nothing, so only the null results below make the chart be
    // rebuilt; the twin error the chart shows tells whether it was.
    setSettingValue ("live", 0.0f);
    load (0, "gain:0");
    openEditor();
    auto& v = view();
    auto publish = [&] (int idA, int idB)
    {
        auto nulled = std::make_shared<ProgramNull::Result>();
        nulled->idA = idA;
        nulled->idB = idB;
        const juce::ScopedLock hold (v.parts().programNull.lock);
        v.parts().programNull.result = std::move (nulled);
    };
    v.timerCallback(); // takes in everything there was before

    // 30000 x 100003 + 161554 and 72950 x 100003 + 0 are equal modulo 2^32 (both 3000251554):
    // a key made of the two ids in 32 bits would take the second pair for the first.
    struct Case
    {
        int idA, idB;
        const char* error;
    };
    for (const auto& c : { Case { 30000, 161554, "one" }, Case { 72950, 0, "two" }, Case { 72950, 1, "three" } })
    {
        TestAccess::twinError (*processor, 0) = c.error;
        v.timerCallback();
        EXPECT_NE (v.parts().chart.getMessage(), juce::String ("Cannot measure: ") + c.error); // nothing new yet
        publish (c.idA, c.idB);
        v.timerCallback();
        EXPECT_EQ (v.parts().chart.getMessage(), juce::String ("Cannot measure: ") + c.error);
    }
    TestAccess::twinError (*processor, 0).clear();
}
} // namespace
