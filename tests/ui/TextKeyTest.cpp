/*
 * Checks a small text button in its plain, toggle and menu styles: when it clicks, how wide it
 * wants to be and what it paints. Clicks are made by sending a press and a release straight to the
 * key. Painting is judged by rendering the key into a transparent image and reading alpha or
 * colour from its pixels, so the tests depend on the key leaving its unpainted area clear.
 */
#include "WidgetTestSupport.h"

#include "ui/TextKey.h"
#include "ui/Theme.h"

namespace
{
using trelka::test::mouseEvent;
using trelka::ui::TextKey;

class TextKeyTest : public trelka::test::WidgetTest
{
};

TEST_F (TextKeyTest, ClickOnlyForAReleaseInsideAnEnabledKey)
{
    // The press is at the same inside point in each case; the release position and the enabled
    // state decide. The key's area is half open, so x = 59.9 is inside a 60-pixel key and x = 60
    // is outside.
    const struct
    {
        bool enabled;
        juce::Point<float> release;
        bool clicked;
    } cases[] = {
        { true, { 10.0f, 8.0f }, true },
        { true, { 0.0f, 0.0f }, true },      // left and top edges belong to the key
        { true, { 59.9f, 19.9f }, true },
        { true, { 60.0f, 8.0f }, false },    // right and bottom edges do not
        { true, { 10.0f, 20.0f }, false },
        { true, { -0.5f, 8.0f }, false },
        { false, { 10.0f, 8.0f }, false },
    };
    for (const auto& c : cases)
    {
        TextKey key ("RUN", TextKey::plain);
        key.setBounds (0, 0, 60, 20);
        key.setEnabled (c.enabled);
        int clicks = 0;
        key.onClick = [&clicks] { ++clicks; };
        key.mouseDown (mouseEvent (key, { 10.0f, 8.0f }));
        // The empty modifiers stand for a button that is no longer held.
        key.mouseUp (mouseEvent (key, c.release, {}));
        EXPECT_EQ (clicks, c.clicked ? 1 : 0) << c.release.x << ", " << c.release.y;
    }

    TextKey silent ("RUN", TextKey::plain);
    silent.setBounds (0, 0, 60, 20);
    silent.mouseUp (mouseEvent (silent, { 10.0f, 8.0f }, {})); // no callback: nothing happens
}

TEST_F (TextKeyTest, IdealWidthPerStyle)
{
    // An empty text leaves just the fixed part of the width: 4 pixels for a plain key, and 12 more
    // where a dot or a chevron is drawn.
    EXPECT_EQ (TextKey ("", TextKey::plain).idealWidth(), 4);
    EXPECT_EQ (TextKey ("", TextKey::toggle).idealWidth(), 16);
    EXPECT_EQ (TextKey ("", TextKey::menu).idealWidth(), 16);

    // The 12 extra pixels must not depend on the text, so the same difference is expected for a
    // real word.
    const int plain = TextKey ("EXPORT", TextKey::plain).idealWidth();
    EXPECT_EQ (TextKey ("EXPORT", TextKey::toggle).idealWidth(), plain + 12);
    EXPECT_EQ (TextKey ("EXPORT", TextKey::menu).idealWidth(), plain + 12);
    EXPECT_GT (plain, TextKey ("RUN", TextKey::plain).idealWidth());

    TextKey key ("A", TextKey::plain);
    const int narrow = key.idealWidth();
    // The width has to follow the new text, not the one given to the constructor.
    key.setText ("A LONGER TEXT");
    EXPECT_GT (key.idealWidth(), narrow);
}

TEST_F (TextKeyTest, ToggleDotColours)
{
    // The dot (1, 5, 5, 5) of a 20-pixel key fully covers the pixel (3, 9).
    const auto dot = [] (bool dark, bool on, bool enabled)
    {
        TextKey key ("LIVE", TextKey::toggle);
        key.setBounds (0, 0, 60, 20);
        key.setDark (dark);
        key.setOn (on);
        key.setEnabled (enabled);
        return trelka::test::paintToImage (key).getPixelAt (3, 9);
    };
    // On a light key the dot that is off looks the same whether the key is enabled or not; on a
    // dark key, disabling halves it from 46 to 23. Translucent dots are compared by alpha alone,
    // since premultiplied storage rounds their colour.
    EXPECT_EQ (dot (false, false, true).getAlpha(), trelka::ui::theme::trackInk.getAlpha());
    EXPECT_EQ (dot (false, false, false).getAlpha(), trelka::ui::theme::trackInk.getAlpha());
    EXPECT_EQ (dot (false, true, true).getARGB(), trelka::ui::theme::ink.getARGB());
    EXPECT_EQ (dot (true, true, true).getAlpha(), 242);  // white at 95 %
    EXPECT_EQ (dot (true, false, true).getAlpha(), 46);  // 18 %
    EXPECT_EQ (dot (true, false, false).getAlpha(), 23); // 9 %
}

TEST_F (TextKeyTest, DarkTextBrightensWithState)
{
    // Gives the highest alpha in the image. Glyph edges are antialiased and thin strokes may not
    // cover a whole pixel, so the result can stay below the text colour's own alpha; the checks
    // therefore use upper limits and an order, not exact values. The plain style has no dot that
    // could outshine the text.
    const auto brightest = [] (bool on, bool enabled)
    {
        TextKey key ("HOLD", TextKey::plain);
        key.setBounds (0, 0, 60, 20);
        key.setDark (true);
        key.setOn (on);
        key.setEnabled (enabled);
        const auto image = trelka::test::paintToImage (key);
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = std::max (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };
    const int disabled = brightest (false, false), normal = brightest (false, true), on = brightest (true, true);
    EXPECT_GT (disabled, 0);
    // 0.24 * 255 is 61.2, hence 61; 0.5 * 255 is 127.5, hence 128 below.
    EXPECT_LE (disabled, 61);  // white at 24 %
    EXPECT_GT (normal, disabled);
    EXPECT_LE (normal, 128);   // 50 %
    EXPECT_GT (on, normal);
}

TEST_F (TextKeyTest, MenuKeyDrawsItsChevronAfterTheText)
{
    // Gives the rightmost column with any ink, or -1 for a blank image. A filled background would
    // make this the last column for both styles and hide the difference.
    const auto inkRight = [] (int style)
    {
        TextKey key ("EXPORT", style);
        key.setBounds (0, 0, 100, 20);
        const auto image = trelka::test::paintToImage (key);
        int last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    last = std::max (last, x);
        return last;
    };
    const int plain = inkRight (TextKey::plain), menu = inkRight (TextKey::menu);
    // The chevron has to end 7 to 12 pixels past the text, within the 12 that idealWidth adds for
    // a menu key.
    EXPECT_GE (menu, plain + 7);
    EXPECT_LE (menu, plain + 12);
}

TEST_F (TextKeyTest, TextsAndStateChanges)
{
    TextKey key ("A", TextKey::menu);
    key.setTooltip ("Load a plug-in into slot A");
    juce::StringArray texts;
    key.collectTexts (texts);
    // The key's own text comes first and the tooltip after it.
    EXPECT_EQ (texts.joinIntoString ("|"), "A|Load a plug-in into slot A");

    key.setOn (true);
    EXPECT_TRUE (key.isOn());
    key.setText ("B");
    EXPECT_EQ (key.getText(), "B");
}
} // namespace
