// The header follows the tab and the slots: which children show, which keys are enabled, what
// the PLAY key says, whether the live analyser is fed, and the inspector's start by itself.

#include "tests/editor/EditorBench.h"
#include "tests/TestAccess.h"

#include <map>
#include <set>

using trelka::plugin::TestAccess;

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;

using HeaderRefresh = EditorBench;

std::map<std::string, juce::Component*> tabDependentChildren (MainView& v)
{
    return {
        { "view", &v.parts().viewSelector },   { "hview", &v.parts().hviewSelector },     { "dview", &v.parts().dviewSelector },
        { "yview", &v.parts().yviewSelector }, { "tview", &v.parts().tviewSelector },     { "aview", &v.parts().aviewSelector },
        { "iview", &v.parts().iviewSelector }, { "lview", &v.parts().lviewSelector },     { "reset", &v.parts().resetKey },
        { "qmode", &v.parts().qmodeSelector }, { "qview", &v.parts().qviewSelector },     { "play", &v.parts().playKey },
        { "pview", &v.parts().pviewSelector }, { "verify", &v.parts().verifyKey },        { "checks", &v.parts().checksView },
        { "chart", &v.parts().chart },         { "rview", &v.parts().rviewSelector },     { "loadAudio", &v.parts().loadAudioKey },
        { "difference", &v.parts().differenceKey }, { "hold", &v.parts().holdKey },      { "clear", &v.parts().clearKey },
        { "live", &v.parts().liveKey },        { "run", &v.parts().runKey },              { "channel", &v.parts().channelSelector },
        { "level", &v.parts().levelKnob },     { "frequency", &v.parts().frequencyKnob }, { "export", &v.parts().exportKey },
    };
}

TEST_F (HeaderRefresh, EachTabShowsItsOwnControls)
{
    openEditor();
    const std::set<std::string> commands { "difference", "hold", "clear", "live", "run", "export" };
    const auto with = [&] (std::set<std::string> own)
    {
        own.insert (commands.begin(), commands.end());
        return own;
    };
    const std::set<std::string> measuring { "channel", "level", "chart" };
    const auto measured = [&] (std::set<std::string> own)
    {
        own.insert (measuring.begin(), measuring.end());
        return with (own);
    };
    const std::vector<std::set<std::string>> visible {
        measured ({ "view" }),                  // LINEAR
        measured ({ "hview" }),                 // HARMONICS
        measured ({ "dview", "frequency" }),    // DISTORTION
        measured ({ "yview", "frequency" }),    // DYNAMICS
        measured ({ "tview" }),                 // TIME
        measured ({ "aview" }),                 // ALIASING
        measured ({ "iview", "frequency" }),    // IMD
        with ({ "lview", "reset", "chart" }),   // LIVE
        { "qmode", "qview", "play", "chart", "export" }, // PROBE: the five command keys go
        with ({ "pview", "chart" }),            // PERFORMANCE
        with ({ "verify", "checks" }),          // CHECKS: the panel covers the chart
        with ({ "rview", "loadAudio", "chart" }), // PROGRAM
    };
    for (int tab = 0; tab < 12; ++tab)
    {
        SCOPED_TRACE (tab);
        view().setSetting ("tab", (float) tab);
        for (const auto& [name, child] : tabDependentChildren (view()))
            EXPECT_EQ (child->isVisible(), visible[(size_t) tab].count (name) == 1) << name;
        for (int key = 0; key < 12; ++key)
            EXPECT_EQ (view().parts().tabKeys[(size_t) key]->isOn(), key == tab);
    }
}

TEST_F (HeaderRefresh, KeysAreEnabledByWhatTheSlotsHold)
{
    load (1, "gain:0");
    openEditor();
    auto& v = view();
    EXPECT_EQ (v.parts().slotKeyA.getText(), "A  LOAD A PLUG-IN");
    EXPECT_EQ (v.parts().slotKeyB.getText(), "B  REFERENCE GAIN");
    EXPECT_FALSE (v.parts().editKeyA.isEnabled());
    EXPECT_TRUE (v.parts().editKeyB.isEnabled());
    EXPECT_TRUE (v.parts().runKey.isEnabled()); // B alone can be measured
    EXPECT_FALSE (v.parts().holdKey.isEnabled());
    EXPECT_FALSE (v.parts().clearKey.isEnabled());
    for (int tab = 0; tab < 12; ++tab)
    {
        v.setSetting ("tab", (float) tab);
        EXPECT_EQ (v.parts().differenceKey.isEnabled(), tab == 0) << tab;
    }

    processor->unloadSlot (1);
    v.timerCallback();
    EXPECT_FALSE (v.parts().runKey.isEnabled());
    EXPECT_FALSE (v.parts().differenceKey.isEnabled());
}

TEST_F (HeaderRefresh, TheFrequencyKnobWorksWhereTheMeasurementPlaysOneFrequency)
{
    openEditor();
    struct Case
    {
        float tab, dview, iview;
        bool enabled;
    };
    const Case cases[] = {
        { 2, 0, 0, true }, { 2, 1, 0, true }, { 2, 2, 0, false }, { 2, 3, 0, false }, { 3, 0, 0, true },
        { 6, 0, 2, true }, { 6, 0, 1, false }, { 6, 0, 3, false }, { 0, 0, 2, false }, { 1, 1, 2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tab) + " " + juce::String (c.dview) + " " + juce::String (c.iview));
        view().setSetting ("dview", c.dview);
        view().setSetting ("iview", c.iview);
        view().setSetting ("tab", c.tab);
        EXPECT_EQ (view().parts().frequencyKnob.isEnabled(), c.enabled);
    }
}

TEST_F (HeaderRefresh, ThePlayKeyNamesTheProbeModeOnEveryTab)
{
    openEditor();
    const char* texts[] = { "PLAY THE SEQUENCE", "LISTEN NOW", "PLAY AND LISTEN", "ANALYSE A FILE..." };
    for (const auto tab : { 8.0f, 0.0f })
    {
        view().setSetting ("tab", tab);
        for (int mode = 0; mode < 4; ++mode)
        {
            view().setSetting ("qmode", (float) mode);
            EXPECT_EQ (view().parts().playKey.getText(), texts[mode]) << tab << " " << mode;
        }
    }
}

TEST_F (HeaderRefresh, TheLiveAnalyserIsFedOnlyWhileLiveIsShown)
{
    openEditor();
    for (int tab = 0; tab < 12; ++tab)
    {
        view().setSetting ("tab", (float) tab);
        EXPECT_EQ (processor->getLiveAnalyser().active.load(), tab == 7) << tab;
    }
    view().setSetting ("tab", 7.0f);
    ASSERT_TRUE (processor->getLiveAnalyser().active.load());
    editor.reset();
    EXPECT_FALSE (processor->getLiveAnalyser().active.load());
}

TEST_F (HeaderRefresh, ChecksStartByThemselvesOnlyForAPlugInWithoutTheirResult)
{
    load (0, "gain:0");
    openEditor();
    auto& inspector = TestAccess::inspector (*processor);
    ASSERT_FALSE (inspector.isBusy());

    // The start is posted: it runs once the message loop delivers it.
    view().setSetting ("tab", 10.0f);
    EXPECT_FALSE (inspector.isBusy());
    ASSERT_TRUE (pumpUntil ([&] { return inspector.isBusy(); }, 200));

    ASSERT_TRUE (pumpUntil ([&] { return ! inspector.isBusy() && inspector.getResult (0) != nullptr; }, 180000));
    const auto first = inspector.getResult (0);
    EXPECT_EQ (first->pluginName, "Reference Gain");

    // Staying, leaving and coming back: the result is this plug-in's, nothing starts.
    const auto nothingStarts = [&]
    {
        const auto seen = inspector.getResult (0);
        pumpUntil ([&] { return inspector.isBusy(); }, 2000);
        return ! inspector.isBusy() && inspector.getResult (0) == seen;
    };
    EXPECT_TRUE (nothingStarts());
    view().setSetting ("tab", 0.0f);
    view().setSetting ("tab", 10.0f);
    EXPECT_TRUE (nothingStarts());

    // Results belong to a plug-in by its name: another gain reference is the same plug-in.
    load (0, "gain:-6");
    view().timerCallback();
    view().setSetting ("tab", 0.0f);
    view().setSetting ("tab", 10.0f);
    EXPECT_TRUE (nothingStarts());

    // Another plug-in starts them anew.
    load (0, "peak:1000:1:6");
    view().timerCallback();
    view().setSetting ("tab", 0.0f);
    view().setSetting ("tab", 10.0f);
    EXPECT_TRUE (pumpUntil ([&] { return inspector.isBusy(); }, 2000));
}

// A user who loads plug-in after plug-in with CHECKS or PERFORMANCE shown expects each to be
// measured, not only the one shown when the tab was entered.
TEST_F (HeaderRefresh, APlugInLoadedWhileTheTabShowsIsMeasuredByItself)
{
    auto& inspector = TestAccess::inspector (*processor);
    const auto measuredFor = [&] (const juce::String& name)
    {
        return pumpUntil ([&]
                          {
                              const auto table = inspector.getResult (1);
                              return ! inspector.isBusy() && table != nullptr && table->pluginName == name;
                          },
                          60000);
    };

    // PERFORMANCE, whose load table takes a moment: entered with slot A empty, then each new
    // plug-in gets its own table, also one loaded while the last one's was still measured.
    setSettingValue ("tab", 9.0f);
    setSettingValue ("pview", 0.0f);
    openEditor();
    pumpFor (300);
    ASSERT_FALSE (inspector.isBusy());
    for (const auto* spec : { "gain:0", "peak:1000:1:6", "comp:-20:4:5:100" })
    {
        SCOPED_TRACE (spec);
        load (0, spec);
        EXPECT_TRUE (measuredFor (processor->getSlot (0).getName()));
    }
    load (0, "tanh:2");
    ASSERT_TRUE (pumpUntil ([&] { return inspector.isBusy(); }, 2000));
    load (0, "clip:0.5"); // while the saturator's table is measured
    EXPECT_TRUE (measuredFor (processor->getSlot (0).getName())) << processor->getSlot (0).getName();

    // CHECKS entered with slot A empty: the plug-in loaded next is checked.
    editor.reset();
    processor->unloadSlot (0);
    setSettingValue ("tab", 10.0f);
    openEditor();
    pumpFor (300);
    ASSERT_FALSE (inspector.isBusy());
    load (0, "gain:0");
    EXPECT_TRUE (pumpUntil ([&] { return inspector.isBusy(); }, 2000));
}

TEST_F (HeaderRefresh, AnEditorOpeningOnPerformanceMeasuresTheLoadOnceAndNotForAnEmptySlot)
{
    setSettingValue ("tab", 9.0f);
    openEditor();
    pumpFor (300);
    EXPECT_FALSE (processor->getInspector().isBusy()); // slot A is empty
    editor.reset();

    load (0, "gain:0");
    openEditor();
    EXPECT_TRUE (pumpUntil ([&] { return processor->getInspector().isBusy(); }, 2000));
    // The editor goes before the posted start could matter again; the job's end is the
    // processor's business.
    editor.reset();
}
} // namespace
