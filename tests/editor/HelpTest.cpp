// The help overlay: its table of sections and keys, where it draws at any size, how it opens and
// closes, and that every text the screen can show is drawn from real glyphs.

#include "tests/editor/EditorBench.h"
#include "tests/ui/WidgetTestSupport.h"
#include "editor/HelpLayout.h"
#include "editor/HelpTexts.h"

#include "TrelkaFontData.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
using namespace trelka::plugin;
using trelka::test::EditorBench;

TEST (HelpTexts, OneSectionPerTabAndTwelveKeys)
{
    const std::pair<int, const char*> titles[] = { { -1, "LINEAR" },   { 0, "LINEAR" },       { 5, "ALIASING" },
                                                   { 8, "PROBE" },     { 10, "CHECKS" },      { 11, "PROGRAM" },
                                                   { 12, "PROGRAM" },  { 1000, "PROGRAM" } };
    for (const auto& [tab, title] : titles)
        EXPECT_EQ (helpSection (tab).title, title) << tab;

    const size_t paragraphs[] = { 4, 3, 3, 3, 2, 2, 2, 3, 3, 2, 2, 3 };
    ASSERT_EQ (numHelpSections(), 12);
    for (int tab = 0; tab < 12; ++tab)
        EXPECT_EQ (helpSection (tab).paragraphs.size(), paragraphs[tab]) << tab;

    EXPECT_EQ (keyHelp().size(), 12u);
    EXPECT_STREQ (keyHelp().front().first, "LEFT, RIGHT");
    EXPECT_STREQ (keyHelp()[8].first, "E");
    EXPECT_STREQ (keyHelp()[8].second, "export");
    EXPECT_STREQ (keyHelp().back().first, "ESC");

    // 12 titles, 32 paragraphs, 24 key texts and the three fixed texts.
    juce::StringArray texts;
    HelpView::collectTexts (texts);
    EXPECT_EQ (texts.size(), 71);
    for (const auto* fixed : { "KEYS", "Click anywhere or press ESC to close", "CORVANE TRELKA" })
        EXPECT_TRUE (texts.contains (fixed)) << fixed;
}

TEST (HelpLayout, TheTwoColumnsAtEverySize)
{
    using R = juce::Rectangle<float>;
    // The content area of the medium editor: 1208 x 582.
    const auto medium = helpLayout (1208.0f, 582.0f);
    EXPECT_EQ (medium.background, R (1, 1, 1206, 580));
    EXPECT_EQ (medium.textWidth, 868.0f); // 1148 - 280
    EXPECT_EQ (medium.productLine, R (30, 30, 868, 14));
    EXPECT_EQ (medium.title, R (30, 44, 868, 30));
    EXPECT_EQ (medium.paragraphsTop, 82.0f);    // 44 + 30 + 8
    EXPECT_EQ (medium.paragraphsHeight, 470.0f); // 522 - 14 - 30 - 8
    EXPECT_EQ (medium.keysTitle, R (928, 30, 250, 14)); // 30 + 1148 - 250
    for (size_t i = 0; i < 12; ++i)
    {
        const auto top = 60.0f + 19.0f * static_cast<float> (i); // 30 + 14 + 16, then 19 each
        EXPECT_EQ (medium.keys[i], R (928, top, 84, 19)) << i;
        EXPECT_EQ (medium.meanings[i], R (1012, top, 166, 19)) << i;
    }
    EXPECT_EQ (medium.rule, R (912, 30, 1, 522));
    EXPECT_EQ (medium.footer, R (30, 538, 1148, 14));

    // Narrower than 340 pixels: no left column, the key column keeps its 250.
    const auto narrow = helpLayout (340.0f, 582.0f);
    EXPECT_EQ (narrow.textWidth, 0.0f);
    EXPECT_EQ (narrow.keysTitle, R (60, 30, 250, 14));
    EXPECT_EQ (narrow.keys[0].getWidth(), 84.0f);
    const auto narrower = helpLayout (200.0f, 582.0f);
    EXPECT_EQ (narrower.textWidth, 0.0f);
    EXPECT_EQ (narrower.keysTitle, R (30, 30, 140, 14));

    // Low: every height is taken from what remains, never more.
    const auto low = helpLayout (800.0f, 100.0f); // 40 inside
    EXPECT_EQ (low.title, R (30, 44, 460, 26));
    EXPECT_EQ (low.paragraphsHeight, 0.0f);
    EXPECT_EQ (low.keys[0], R (520, 60, 84, 10)); // 40 - 14 - 16 left for the rows
    EXPECT_EQ (low.keys[1].getHeight(), 0.0f);
    EXPECT_EQ (low.footer, R (30, 56, 740, 14));
    const auto none = helpLayout (40.0f, 40.0f);
    EXPECT_EQ (none.productLine.getHeight(), 0.0f);
    EXPECT_EQ (none.footer, R (30, 30, 0, 0));

    EXPECT_EQ (paragraphStep (40.0f, 470.0f), 54.0f);
    EXPECT_EQ (paragraphStep (40.0f, 20.0f), 20.0f);
}

using Help = EditorBench;

TEST_F (Help, TheHelpKeyOpensAndClosesTheOverlayOnTheCurrentTab)
{
    openEditor();
    auto& v = view();
    v.setSetting ("tab", 11.0f);
    EXPECT_FALSE (v.parts().helpView.isVisible());

    v.parts().helpKey.onClick();
    EXPECT_TRUE (v.parts().helpView.isVisible());
    EXPECT_TRUE (v.parts().helpKey.isOn());
    EXPECT_EQ (v.parts().helpView.getTab(), 11); // PROGRAM, eighth among the tab keys
    EXPECT_EQ (v.parts().helpView.getBounds(), v.contentArea());
    EXPECT_EQ (v.getIndexOfChildComponent (&v.parts().helpView), v.getNumChildComponents() - 1); // in front

    v.parts().helpKey.onClick();
    EXPECT_FALSE (v.parts().helpView.isVisible());
    EXPECT_FALSE (v.parts().helpKey.isOn());

    // "?" does the same, and Right while it is open turns the page with the tab.
    const juce::KeyPress question ('?', juce::ModifierKeys::shiftModifier, '?');
    EXPECT_TRUE (v.keyPressed (question));
    ASSERT_TRUE (v.parts().helpView.isVisible());
    EXPECT_TRUE (v.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_NE (v.getSetting ("tab"), 11);
    EXPECT_TRUE (v.parts().helpView.isVisible());
    EXPECT_EQ (v.parts().helpView.getTab(), v.getSetting ("tab"));
    EXPECT_TRUE (v.keyPressed (question));
    EXPECT_FALSE (v.parts().helpView.isVisible());
    EXPECT_FALSE (v.parts().helpKey.isOn());

    // A click on the overlay closes it and turns the key off.
    v.parts().helpKey.onClick();
    auto click = trelka::test::mouseEvent (v.parts().helpView, { 200.0f, 200.0f });
    v.parts().helpView.mouseUp (click);
    EXPECT_FALSE (v.parts().helpView.isVisible());
    EXPECT_FALSE (v.parts().helpKey.isOn());
}

TEST_F (Help, ShowingTheHelpClosesTheBrowser)
{
    openEditor();
    auto& v = view();
    v.parts().slotKeyA.onClick();
    ASSERT_TRUE (v.parts().browser.isVisible());
    v.showHelp (true);
    EXPECT_FALSE (v.parts().browser.isVisible());
    EXPECT_TRUE (v.parts().helpView.isVisible());

    // The browser opened over the help leaves the help open beneath it.
    v.parts().slotKeyB.onClick();
    EXPECT_TRUE (v.parts().browser.isVisible());
    EXPECT_TRUE (v.parts().helpView.isVisible());
    EXPECT_GT (v.getIndexOfChildComponent (&v.parts().browser), v.getIndexOfChildComponent (&v.parts().helpView));
}

// JUCE 7 draws a missing character as the font's empty .notdef box and says nothing: every
// character of every text the screen can show must be in the embedded typeface's character map,
// in each of its five weights.
TEST_F (Help, EveryTextOnScreenHasItsGlyphs)
{
    openEditor();
    juce::StringArray texts;
    view().collectTexts (texts);
    ASSERT_GT (texts.size(), 200);

    FT_Library library = nullptr;
    ASSERT_EQ (FT_Init_FreeType (&library), 0);
    const std::pair<const char*, int> weights[] = {
        { TrelkaFontData::InterLight_otf, TrelkaFontData::InterLight_otfSize },
        { TrelkaFontData::InterRegular_otf, TrelkaFontData::InterRegular_otfSize },
        { TrelkaFontData::InterSemiBold_otf, TrelkaFontData::InterSemiBold_otfSize },
        { TrelkaFontData::InterBold_otf, TrelkaFontData::InterBold_otfSize },
        { TrelkaFontData::InterExtraBold_otf, TrelkaFontData::InterExtraBold_otfSize },
    };
    int characters = 0;
    for (const auto& [data, size] : weights)
    {
        FT_Face face = nullptr;
        ASSERT_EQ (FT_New_Memory_Face (library, reinterpret_cast<const FT_Byte*> (data), size, 0, &face), 0);
        for (const auto& text : texts)
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                ++characters;
                EXPECT_NE (FT_Get_Char_Index (face, static_cast<FT_ULong> (c)), 0u)
                    << "U+" << juce::String::toHexString (static_cast<int> (c)) << " in \"" << text << "\"";
            }
        FT_Done_Face (face);
    }
    FT_Done_FreeType (library);
    EXPECT_GT (characters, 5 * 5000);
}
} // namespace
