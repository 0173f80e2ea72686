// The preset, listen and export menus: what they offer for the state they are opened in, and
// what their results do, with the handlers called as the menus would call them.

#include "tests/editor/EditorBench.h"
#include "tests/editor/MenuItems.h"
#include "tests/ui/WidgetTestSupport.h"
#include "editor/ViewMenus.h"

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using trelka::test::GestureLog;
using trelka::test::menuItem;
using trelka::test::menuLines;

using Menus = EditorBench;

TEST (ViewMenus, ThePresetMenuOffersTheFivePresetsUnderItsHeader)
{
    const auto lines = menuLines (makePresetMenu());
    // The assertion ends the test on a wrong count, so the indexing below stays within the lines.
    ASSERT_EQ (lines.size(), 6u);
    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "Measure for");
    const char* texts[] = { "EQ  -  frequency response at -18 dBFS",
                            "Saturation  -  harmonics against frequency at -12 dBFS",
                            "Compressor  -  static curve: threshold, ratio, knee",
                            "Reverb  -  decay: RT60, EDT and tail",
                            "Limiter  -  THD against level, up to 0 dBFS" };
    for (int i = 0; i < 5; ++i)
    {
        const auto& line = lines[static_cast<size_t> (i + 1)];
        EXPECT_EQ (line.id, i + 1);
        EXPECT_EQ (line.text, texts[i]);
        EXPECT_TRUE (line.enabled);
        EXPECT_FALSE (line.ticked);
    }
}

TEST (ViewMenus, TheListenMenuTicksWhatIsHeardAndOffersBOnlyWhenLoaded)
{
    struct Case
    {
        int index;
        bool slotB;
        bool ticked[3];
        bool bEnabled;
    };
    // The index counts from 0 and the ids from 1, so index 2 ticks id 3, the dry input. The tick
    // follows the index alone and B's enabling follows the slot alone, which is why the last row
    // expects B ticked and disabled at once.
    const Case cases[] = {
        { 0, false, { true, false, false }, false },
        { 1, true, { false, true, false }, true },
        { 2, true, { false, false, true }, true },
        { 1, false, { false, true, false }, false }, // B heard though slot B was emptied meanwhile
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + (c.slotB ? " with B" : " without B"));
        const auto lines = menuLines (makeListenMenu (c.index, c.slotB));
        ASSERT_EQ (lines.size(), 3u);
        const char* texts[] = { "A", "B", "Dry (the input)" };
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (lines[i].id, static_cast<int> (i) + 1);
            EXPECT_EQ (lines[i].text, texts[i]);
            EXPECT_EQ (lines[i].ticked, c.ticked[i]);
            EXPECT_EQ (lines[i].enabled, i == 1 ? c.bEnabled : true);
            EXPECT_FALSE (lines[i].header);
        }
    }
}

TEST (ViewMenus, TheExportMenuEnablesTheReportAndTheSequenceWhenTheyCanBeMade)
{
    struct Case
    {
        bool slotA, busy;
        double seconds;
        bool report, sequence;
    };
    // The report needs a plug-in in slot A and no report under way; the sequence needs only a
    // length above zero. The fourth row keeps the two apart: an empty slot and a running report
    // leave the sequence on offer. The last row shows that even a millisecond counts as a
    // sequence.
    const Case cases[] = {
        { false, false, 0.0, false, false },
        { true, false, 0.0, true, false },
        { true, true, 0.0, false, false }, // a report runs already
        { false, true, 12.5, false, true },
        { true, false, 1e-3, true, true },
    };
    for (const auto& c : cases)
    {
        const auto lines = menuLines (makeExportMenu (c.slotA, c.busy, c.seconds));
        ASSERT_EQ (lines.size(), 6u);
        const std::pair<int, const char*> items[] = { { 1, "Save the chart as PNG..." },
                                                      { 2, "Save the curves as CSV..." },
                                                      { 3, "Copy the curves as CSV" } };
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (lines[i].id, items[i].first);
            EXPECT_EQ (lines[i].text, items[i].second);
            EXPECT_TRUE (lines[i].enabled);
        }
        EXPECT_TRUE (lines[3].separator);
        EXPECT_EQ (lines[4].id, 4);
        EXPECT_EQ (lines[4].text, "Full report (HTML)...");
        EXPECT_EQ (lines[4].enabled, c.report);
        EXPECT_EQ (lines[5].id, 5);
        EXPECT_EQ (lines[5].text, "Save the probe sequence (WAV)...");
        EXPECT_EQ (lines[5].enabled, c.sequence);
        for (const auto& line : lines)
            EXPECT_FALSE (line.ticked);
    }
}

TEST (ViewMenus, ListenKeyTexts)
{
    // An index outside 0 to 2 is held to the nearer end: -1 reads as A and 7 as the dry input.
    const std::pair<int, const char*> cases[] = { { 0, "LISTEN A" },  { 1, "LISTEN B" },  { 2, "LISTEN DRY" },
                                                  { -1, "LISTEN A" }, { 7, "LISTEN DRY" } };
    for (const auto& [index, text] : cases)
        EXPECT_EQ (listenKeyText (index), text) << index;
}

TEST_F (Menus, ChoosingAPresetAppliesIt)
{
    openEditor();
    auto& v = view();
    // A level set by hand beforehand shows whether a preset writes to it: -7 must outlast both the
    // dismissal and the compressor preset.
    setSettingValue ("level", -7.0f);
    v.onPresetChosen (0); // dismissed
    EXPECT_FLOAT_EQ (settingValue ("tab"), 0.0f);
    EXPECT_TRUE (v.parts().statusLine.isEmpty());

    // The handler takes the menu's id, so 3 is the third preset, the compressor.
    v.onPresetChosen (3);
    EXPECT_FLOAT_EQ (settingValue ("tab"), 3.0f);
    EXPECT_FLOAT_EQ (settingValue ("yview"), 0.0f);
    EXPECT_FLOAT_EQ (settingValue ("freq"), 997.0f);
    EXPECT_FLOAT_EQ (settingValue ("level"), -7.0f); // the compressor keeps the level
    EXPECT_FLOAT_EQ (settingValue ("live"), 1.0f);
    EXPECT_EQ (v.parts().statusLine, "Preset: Compressor, static curve: threshold, ratio, knee");
}

TEST_F (Menus, ListeningFollowsTheMenuInOneGesture)
{
    openEditor();
    auto& v = view();
    auto& listen = processor->getListenParameter();

    // Slot B empty: B is offered but disabled.
    EXPECT_FALSE (menuItem (v.listenMenu(), 2).enabled);
    EXPECT_TRUE (menuItem (v.listenMenu(), 1).ticked);

    struct Case
    {
        int id, index;
        const char* key;
    };
    // Listening starts at A, so this order makes each choice a real change of index: 0 to 2, 2 to
    // 1, 1 to 0. B is chosen while its slot is still empty: the menu disables the item, but the
    // handler called directly still selects it.
    for (const auto& c : { Case { 3, 2, "LISTEN DRY" }, Case { 2, 1, "LISTEN B" }, Case { 1, 0, "LISTEN A" } })
    {
        SCOPED_TRACE (c.key);
        // A new log for each case keeps the counts to one choice: a single begin and end, however
        // the value is set between them.
        GestureLog log (listen);
        v.onListenChosen (c.id);
        EXPECT_EQ (listen.getIndex(), c.index);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        EXPECT_EQ (log.faults, 0);
        EXPECT_EQ (v.parts().listenKey.getText(), c.key);
        // The menu is asked for again after the choice, so its tick has to come from the new
        // state.
        EXPECT_TRUE (menuItem (v.listenMenu(), c.id).ticked);
    }

    GestureLog log (listen);
    v.onListenChosen (0); // dismissed
    // A dismissal must not even open a gesture. The index alone could not show this, as the last
    // case already left it at 0.
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (listen.getIndex(), 0);

    load (1, "gain:0");
    EXPECT_TRUE (menuItem (v.listenMenu(), 2).enabled);
}

TEST_F (Menus, TheExportMenuFollowsTheSlotsAndTheProbe)
{
    openEditor();
    auto& v = view();
    EXPECT_FALSE (menuItem (v.exportMenu(), 4).enabled); // slot A empty
    EXPECT_TRUE (menuItem (v.exportMenu(), 1).enabled);

    {
        // A processor never prepared has no rate, so no sequence.
        TrelkaProcessor unprepared;
        // Declared after its processor, the view is destroyed before it.
        MainView bare (unprepared);
        trelka::test::pumpFor (200);
        ASSERT_EQ (unprepared.getProbeEngine().sequenceSeconds(), 0.0);
        EXPECT_FALSE (menuItem (bare.exportMenu(), 5).enabled);
    }

    // The probe's thread makes the sequence for the prepared rate on its own time: the item
    // waits for it.
    const auto madeBefore = processor->getProbeEngine().sequenceSeconds() > 0.0;
    // The sequence may or may not be ready by now, so the item is compared with the engine's state
    // instead of a fixed answer.
    EXPECT_EQ (menuItem (v.exportMenu(), 5).enabled, madeBefore);
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return processor->getProbeEngine().sequenceSeconds() > 0.0; }, 60000));
    EXPECT_TRUE (menuItem (v.exportMenu(), 5).enabled);

    // Filling slot A is what turns the report on, as no report is running.
    load (0, "gain:0");
    EXPECT_TRUE (menuItem (v.exportMenu(), 4).enabled);
}
} // namespace
