// Where the main view puts its children: the formulas with made-up key widths, and the real view
// at its three base sizes.

#include "tests/editor/EditorBench.h"
#include "tests/TestAccess.h"
#include "editor/HeaderMetrics.h"
#include "editor/MainViewLayout.h"
#include "editor/Tabs.h"

using trelka::plugin::TestAccess;

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;
using R = juce::Rectangle<int>;

// Key widths chosen so that every sum below can be checked by hand; tab j is 40 + j wide.
MainViewKeyWidths madeUpWidths()
{
    // The maker field keeps its default here; the header numbers below agree with the case of a
    // maker width of 0 in the next test.
    MainViewKeyWidths w;
    w.header = 120;
    // A's text is wider than the limit of 366 worked out below and B's is narrower, so one layout
    // shows both a cut key and an uncut one.
    w.slotKeyA = 500;
    w.editKeyA = 30;
    w.slotKeyB = 80;
    w.editKeyB = 30;
    w.scaleKey = 40;
    w.listenKey = 60;
    w.presetsKey = 50;
    w.helpKey = 10;
    // The twelve widths all differ, 40 to 51, so a tab key given another tab's width or place
    // fails its expectation.
    for (int tab = 0; tab < 12; ++tab)
        w.tabKeys[static_cast<size_t> (tab)] = 40 + tab;
    w.loadAudioKey = 55;
    w.resetKey = 30;
    w.verifyKey = 100;
    w.liveKey = 33;
    w.runKey = 24;
    w.playKey = 90;
    w.differenceKey = 35;
    w.holdKey = 31;
    w.clearKey = 37;
    w.exportKey = 45;
    return w;
}

TEST (MainViewLayout, HeaderRowShareBetweenTheSlotKeys)
{
    // At 1240 wide: LISTEN at 1240 - 40 - 60 - 122 = 1018; the slot-key limit
    // m = (1018 - 120 - 46) / 2 - 30 - 30 = 366.
    const auto layout = layoutMainView (1240, 744, madeUpWidths());
    // The 122 in the sum above is the 96 pixels kept right of the scale key plus a gap of 26: 1104
    // - 26 - 60 = 1018.
    EXPECT_EQ (layout.listenKey, R (1018, 14, 60, 16));
    EXPECT_EQ (layout.slotKeyLimit, 366);
    EXPECT_EQ (layout.slotKeyA, R (136, 14, 366, 16)); // 500 wide text, cut to m
    // The header row is a chain from the left: A at 120 + 16 = 136, its edit key 12 after it at
    // 136 + 366 + 12 = 514, B 30 further at 514 + 30 + 30 = 574, and B's edit key at 574 + 80 + 12
    // = 666. A change of one width or gap moves everything after it.
    EXPECT_EQ (layout.editKeyA, R (514, 14, 30, 16));
    EXPECT_EQ (layout.slotKeyB, R (574, 14, 80, 16));
    EXPECT_EQ (layout.editKeyB, R (666, 14, 30, 16));
    EXPECT_EQ (layout.scaleKey, R (1104, 14, 40, 16)); // 1240 - 40 - 96

    // Both slot keys at the limit end exactly 36 pixels before LISTEN.
    auto longB = madeUpWidths();
    longB.slotKeyB = 1000;
    const auto crowded = layoutMainView (1240, 744, longB);
    // B now ends at 574 + 366 = 940, so its edit key runs from 952 to 982, which is 1018 - 36.
    EXPECT_EQ (crowded.slotKeyB, R (574, 14, 366, 16));
    EXPECT_EQ (crowded.editKeyB.getRight(), crowded.listenKey.getX() - 36);
}

TEST (MainViewLayout, TheMakersNameKeepsTheScaleKeyClear)
{
    // Up to 70 pixels the name fits the 96 pixels right of the scale key (18 margin, 8 gap);
    // wider, the scale and listen keys step left with it.
    struct Case
    {
        int maker, scaleX, listenX;
    };
    // The scale key's right edge is W - max (96, maker + 26). At 70 both sides are 96, so 71 is
    // the first width that moves anything: 1240 - 97 - 40 = 1103, and LISTEN follows at 1103 - 26
    // - 60 = 1017.
    const Case cases[] = { { 0, 1104, 1018 }, { 70, 1104, 1018 }, { 71, 1103, 1017 }, { 89, 1085, 999 } };
    for (const auto& c : cases)
    {
        auto widths = madeUpWidths();
        widths.maker = c.maker;
        const auto layout = layoutMainView (1240, 744, widths);
        EXPECT_EQ (layout.scaleKey.getX(), c.scaleX) << c.maker;
        EXPECT_EQ (layout.listenKey.getX(), c.listenX) << c.maker;
        // At 70 and above this holds with equality, for example 1085 + 40 = 1125 = 1240 - 18 - 89
        // - 8, so one more pixel of scale key would fail. At 0 there are 70 pixels to spare.
        EXPECT_LE (layout.scaleKey.getRight(), 1240 - 18 - c.maker - 8) << c.maker;
    }
}

TEST (MainViewLayout, TabRowInDisplayOrder)
{
    const auto layout = layoutMainView (1240, 744, madeUpWidths());
    struct Case
    {
        int tab;
        int x;
    };
    // From x = 30, each key 12 pixels after the one before it, PROGRAM (11) after IMD (6).
    const Case cases[] = { { 0, 30 },   { 1, 82 },   { 2, 135 },  { 3, 189 }, { 4, 244 }, { 5, 300 },
                           { 6, 357 }, { 11, 415 }, { 7, 478 },  { 8, 537 }, { 9, 597 }, { 10, 658 } };
    for (const auto& c : cases)
        EXPECT_EQ (layout.tabKeys[static_cast<size_t> (c.tab)], R (c.x, 51, 40 + c.tab, 16)) << tabNames[static_cast<size_t> (c.tab)];
    // The help key is laid out 6 wider than its given width, 10 + 6 = 16. The right end of the row
    // is placed from the right: 1210 - 16 = 1194, then 1194 - 16 - 50 = 1128 for the presets key.
    EXPECT_EQ (layout.helpKey, R (1194, 51, 16, 16)); // its right edge at W - 30
    EXPECT_EQ (layout.presetsKey, R (1128, 51, 50, 16));
}

TEST (MainViewLayout, BottomKeysFollowTheirTexts)
{
    const auto layout = layoutMainView (1240, 744, madeUpWidths());
    // The two rows hang from the bottom edge: 744 - 75 = 669 and 744 - 34 = 710.
    EXPECT_EQ (layout.loadAudioKey, R (28, 669, 55, 16));
    // This key gets the same corner as the load key, and 8 pixels more than its given width; the
    // run key (24 to 32) and the play key (90 to 98) grow by 8 as well.
    EXPECT_EQ (layout.resetKey, R (28, 669, 38, 16));
    EXPECT_EQ (layout.verifyKey, R (112, 669, 100, 16));
    EXPECT_EQ (layout.liveKey, R (552, 669, 33, 16));
    // Placed from the live key, whose own x is fixed: 552 + 33 + 14 = 599.
    EXPECT_EQ (layout.runKey, R (599, 669, 32, 16));
    EXPECT_EQ (layout.playKey, R (28, 710, 98, 16));
    // The difference key starts at 112 whatever the play key's width. The three after it are
    // chained with gaps of 18: 112 + 35 + 18 = 165, 165 + 31 + 18 = 214, 214 + 37 + 18 = 269.
    EXPECT_EQ (layout.differenceKey, R (112, 710, 35, 16));
    EXPECT_EQ (layout.holdKey, R (165, 710, 31, 16));
    EXPECT_EQ (layout.clearKey, R (214, 710, 37, 16));
    EXPECT_EQ (layout.exportKey, R (269, 710, 45, 16));
}

using MainViewLayoutOnScreen = EditorBench;

TEST_F (MainViewLayoutOnScreen, FixedPlacesAtEachSize)
{
    struct Case
    {
        int index;
        int w, h;
    };
    for (const auto& c : { Case { 0, 1100, 660 }, Case { 1, 1240, 744 }, Case { 2, 1440, 864 } })
    {
        SCOPED_TRACE (c.index);
        openEditor (c.index, 1.0f);
        auto& v = view();
        // A wrong size would fail nearly every line below, so the test stops here instead.
        ASSERT_EQ (v.getBounds(), R (0, 0, c.w, c.h));
        // The chart lies inside the content area checked below: 4 pixels in from its left, right
        // and bottom edges (h - 122 against h - 118) and 30 down from its top.
        EXPECT_EQ (v.parts().chart.getBounds(), R (20, 74, c.w - 40, c.h - 196));
        EXPECT_EQ (v.parts().checksView.getBounds(), R (20, 74, c.w - 40, c.h - 196));
        EXPECT_EQ (v.contentArea(), R (16, 44, c.w - 32, c.h - 162));
        EXPECT_EQ (v.parts().browser.getBounds(), v.contentArea());
        EXPECT_EQ (v.parts().helpView.getBounds(), v.contentArea());
        EXPECT_EQ (v.parts().levelKnob.getBounds(), R (28, c.h - 96, 58, 62));
        EXPECT_EQ (v.parts().frequencyKnob.getBounds(), R (105, c.h - 96, 60, 62));
        // The selectors share one row, and many share a left edge of 112 or 178, so their
        // rectangles overlap; these lines fix the places only and say nothing of which selector is
        // showing.
        EXPECT_EQ (v.parts().viewSelector.getBounds(), R (112, c.h - 78, 280, 22));
        EXPECT_EQ (v.parts().hviewSelector.getBounds(), R (112, c.h - 78, 200, 22));
        EXPECT_EQ (v.parts().dviewSelector.getBounds(), R (178, c.h - 78, 240, 22));
        EXPECT_EQ (v.parts().yviewSelector.getBounds(), R (178, c.h - 78, 236, 22));
        EXPECT_EQ (v.parts().tviewSelector.getBounds(), R (112, c.h - 78, 150, 22));
        EXPECT_EQ (v.parts().pviewSelector.getBounds(), R (112, c.h - 78, 220, 22));
        EXPECT_EQ (v.parts().aviewSelector.getBounds(), R (112, c.h - 78, 236, 22));
        EXPECT_EQ (v.parts().iviewSelector.getBounds(), R (178, c.h - 78, 250, 22));
        EXPECT_EQ (v.parts().rviewSelector.getBounds(), R (178, c.h - 78, 330, 22));
        EXPECT_EQ (v.parts().lviewSelector.getBounds(), R (112, c.h - 78, 380, 22));
        EXPECT_EQ (v.parts().qmodeSelector.getBounds(), R (28, c.h - 78, 250, 22));
        EXPECT_EQ (v.parts().qviewSelector.getBounds(), R (300, c.h - 78, 330, 22));
        EXPECT_EQ (v.parts().channelSelector.getBounds(), R (438, c.h - 78, 98, 22));
        // Only the position is fixed, since the width follows the text. The key is 16 high and the
        // selectors 22, so starting 3 pixels lower puts both on the same centre line, h - 67.
        EXPECT_EQ (v.parts().liveKey.getPosition(), juce::Point<int> (552, c.h - 75));
        // Closes this size's editor before the next pass opens another; v refers into it and must
        // not be used after this.
        editor.reset();
    }
}

TEST_F (MainViewLayoutOnScreen, AtMedium)
{
    // The same places as plain numbers for 1240 by 744, such as 744 - 196 = 548 and 744 - 96 =
    // 648, so a slip in the formulas above cannot hide itself.
    openEditor (1, 1.0f);
    auto& v = view();
    EXPECT_EQ (v.parts().chart.getBounds(), R (20, 74, 1200, 548));
    EXPECT_EQ (v.contentArea(), R (16, 44, 1208, 582));
    EXPECT_EQ (v.parts().levelKnob.getBounds(), R (28, 648, 58, 62));
    EXPECT_EQ (v.parts().channelSelector.getBounds(), R (438, 666, 98, 22));
    EXPECT_EQ (v.parts().liveKey.getPosition(), juce::Point<int> (552, 669));
}

TEST_F (MainViewLayoutOnScreen, KeysKeepTheirDistancesWhateverTheirTexts)
{
    // The real keys are measured from their own texts, so the checks below compare neighbours and
    // edges instead of fixed x values.
    openEditor (1, 1.0f);
    auto& v = view();
    const auto w = v.getWidth();

    EXPECT_EQ (v.parts().slotKeyA.getX(), headerWidth() + 16);
    EXPECT_EQ (v.parts().editKeyA.getX(), v.parts().slotKeyA.getRight() + 12);
    EXPECT_EQ (v.parts().slotKeyB.getX(), v.parts().editKeyA.getRight() + 30);
    EXPECT_EQ (v.parts().editKeyB.getX(), v.parts().slotKeyB.getRight() + 12);
    // The 26 is the margin of 18 plus the gap of 8 around the maker's name.
    EXPECT_EQ (v.parts().scaleKey.getRight(), w - juce::jmax (96, makerWidth() + 26));
    EXPECT_EQ (v.parts().listenKey.getRight(), v.parts().scaleKey.getX() - 26);
    for (auto* key : { &v.parts().slotKeyA, &v.parts().editKeyA, &v.parts().slotKeyB, &v.parts().editKeyB, &v.parts().scaleKey, &v.parts().listenKey })
        EXPECT_EQ (key->getY(), 14);

    // Goes through the tabs in display order, not by number. The first one has no neighbour to its
    // left and is checked against x = 30 afterwards.
    for (size_t i = 1; i < tabOrder.size(); ++i)
        EXPECT_EQ (v.parts().tabKeys[static_cast<size_t> (tabOrder[i])]->getX(),
                   v.parts().tabKeys[static_cast<size_t> (tabOrder[i - 1])]->getRight() + 12);
    EXPECT_EQ (v.parts().tabKeys[0]->getX(), 30);
    EXPECT_EQ (v.parts().helpKey.getRight(), w - 30);
    EXPECT_EQ (v.parts().presetsKey.getRight(), v.parts().helpKey.getX() - 16);

    EXPECT_EQ (v.parts().runKey.getX(), v.parts().liveKey.getRight() + 14);
    EXPECT_EQ (v.parts().differenceKey.getX(), 112);
    EXPECT_EQ (v.parts().holdKey.getX(), v.parts().differenceKey.getRight() + 18);
    EXPECT_EQ (v.parts().clearKey.getX(), v.parts().holdKey.getRight() + 18);
    EXPECT_EQ (v.parts().exportKey.getX(), v.parts().clearKey.getRight() + 18);

    // Every key is as wide as its text asks: plain keys the text plus 4, toggles and menus plus 16.
    EXPECT_EQ (v.parts().editKeyA.getWidth(), v.parts().editKeyA.idealWidth());
    EXPECT_EQ (v.parts().runKey.getWidth(), v.parts().runKey.idealWidth() + 8);
    EXPECT_EQ (v.parts().helpKey.getWidth(), v.parts().helpKey.idealWidth() + 6);
}

TEST_F (MainViewLayoutOnScreen, VeryLongNamesStopShortOfTheListenKey)
{
    openEditor (1, 1.0f);
    auto& v = view();
    // A copy of the bounds, taken before the names change, to compare with the new layout at the
    // end.
    const auto shortKeyA = v.parts().slotKeyA.getBounds();

    juce::PluginDescription longName;
    longName.name = juce::String::repeatedString ("n", 300);
    longName.fileOrIdentifier = "builtin:gain:0";
    // A missing plug-in still gives the slot its name, so the long text reaches the header without
    // any plug-in being loaded.
    for (const int index : { 0, 1 })
        TestAccess::slot (*processor, index).setMissing (longName, {}, "gone");
    // The slots were changed behind the view's back, so the header is asked to take up the new
    // names here.
    v.refreshHeader();

    // The fixed gaps add up to 16 + 12 + 30 + 12 + 36 = 106, that is 46 + 2 * 30. What remains
    // between the header and LISTEN is halved, and each half gives up one edit key.
    const auto m = (v.parts().listenKey.getX() - headerWidth() - 46) / 2 - v.parts().editKeyA.getWidth() - 30;
    // Makes sure the text really is too long; otherwise the two widths below would not show a cut.
    EXPECT_GT (v.parts().slotKeyA.idealWidth(), m);
    EXPECT_EQ (v.parts().slotKeyA.getWidth(), m);
    EXPECT_EQ (v.parts().slotKeyB.getWidth(), m);
    // Not an equality, because halving an odd number of pixels rounds down and leaves one more
    // free.
    EXPECT_LE (v.parts().editKeyB.getRight(), v.parts().listenKey.getX() - 36);
    // The longer text of A moved the keys after it to the right.
    EXPECT_EQ (v.parts().slotKeyA.getX(), shortKeyA.getX());
    EXPECT_GT (v.parts().editKeyA.getX(), shortKeyA.getRight() + 12);
}
} // namespace
