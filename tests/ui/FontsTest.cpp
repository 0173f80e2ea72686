/*
 * Checks that five Inter weights load as distinct faces, that a font set lives exactly as long as
 * someone holds it, and that text is measured and embossed as expected. Tests about the set's
 * lifetime use a FontSetCache of their own, so no holder elsewhere can keep their set alive. Tests
 * that go through font() hold fontSet() first, so that all their fonts come from one set.
 */
#include "ui/Fonts.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::ui;

TEST (Fonts, FiveInterWeightsWidenWithWeight)
{
    FontSetCache cache;
    const auto set = loadFontSet (cache);
    // Style names as the installed files spell them ("Semi Bold" or "SemiBold").
    const char* styles[] = { "Light", "Regular", "SemiBold", "Bold", "ExtraBold" };
    const juce::String sample ("FREQUENCY 997 Hz");

    // Each width must beat the one before, so two weights that fell back to the same face would
    // fail; starting from 0 also demands some width of the lightest.
    float previousWidth = 0.0f;
    for (int weight = 0; weight < 5; ++weight)
    {
        const auto& typeface = set->typefaces[(size_t) weight];
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Inter");
        EXPECT_EQ (typeface->getStyle().removeCharacters (" "), styles[weight]);

        const float width = textWidth (juce::Font (typeface).withHeight (20.0f), sample);
        EXPECT_GT (width, previousWidth) << styles[weight];
        previousWidth = width;
    }
}

TEST (Fonts, SetIsBuiltOnceWhileHeldAndAgainAfterwards)
{
    FontSetCache cache;
    auto held = loadFontSet (cache);
    EXPECT_EQ (loadFontSet (cache), held);
    EXPECT_EQ (loadFontSet (cache), held);

    // Once the last holder lets go the set releases its typefaces; only ours is left.
    const juce::Typeface::Ptr oldRegular = held->typefaces[Regular];
    // A weak pointer does not count as a holder, so it can tell whether held was the last one; a
    // cache that owned the set would keep it from expiring.
    const std::weak_ptr<PellunFonts::FontSet> watch = held;
    held.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_EQ (oldRegular->getReferenceCount(), 1);

    const auto rebuilt = loadFontSet (cache);
    // oldRegular still keeps the old typeface in memory, so the new one cannot reuse its address
    // and the pointers are sure to differ after a rebuild.
    EXPECT_NE (rebuilt->typefaces[Regular], oldRegular);
    EXPECT_EQ (rebuilt->typefaces[Regular]->getName(), "Inter");
}

TEST (Fonts, FontsShareTheTypefaceOfTheHeldSet)
{
    const auto held = fontSet();
    const auto first = font (9.0f, SemiBold, 0.03f);
    const auto later = font (12.0f, SemiBold, 0.0f);
    EXPECT_EQ (first.getTypefacePtr(), held->typefaces[SemiBold]);
    EXPECT_EQ (later.getTypefacePtr(), held->typefaces[SemiBold]);
    EXPECT_EQ (font (8.0f, Bold, 0.1f).getTypefacePtr(), held->typefaces[Bold]);

    EXPECT_FLOAT_EQ (first.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (first.getExtraKerningFactor(), 0.03f);
}

TEST (Fonts, FontOutlivesTheSet)
{
    FontSetCache cache;
    juce::Font kept;
    {
        const auto set = loadFontSet (cache);
        // The font takes its own reference to the typeface, which must be enough once the set goes
        // at the end of this block.
        kept = juce::Font (set->typefaces[Bold]).withHeight (10.0f);
    }
    EXPECT_EQ (kept.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_GT (textWidth (kept, "RUN"), 0.0f);
}

TEST (Fonts, TextWidthCountsBlanks)
{
    const auto held = fontSet();
    const auto f = font (20.0f, Regular, 0.0f);
    EXPECT_EQ (textWidth (f, {}), 0.0f);

    const float blank = textWidth (f, " ");
    EXPECT_GT (blank, 0.0f);
    EXPECT_NEAR (blank, f.getStringWidthFloat (" "), 0.01f);
    // Leading and trailing blanks both count, hence two of them.
    EXPECT_NEAR (textWidth (f, " x "), textWidth (f, "x") + 2.0f * blank, 0.5f);

    // Extra kerning widens every character.
    EXPECT_GT (textWidth (font (20.0f, Regular, 0.15f), "KEYS"), textWidth (f, "KEYS"));
}

TEST (Fonts, EmbossedTextHasAWhiteEdgeBelowItsInk)
{
    const auto held = fontSet();
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (image);
        g.setFont (font (40.0f, ExtraBold, 0.0f));
        drawEmbossedText (g, "I", 30, 45, juce::Colours::black, juce::Justification::horizontallyCentred);
    }

    // The stem of the I: inside it the ink, in the pixel row just under the baseline only the
    // white copy, drawn one pixel lower, at 85 %.
    const auto inside = image.getPixelAt (30, 35);
    EXPECT_EQ (inside.getAlpha(), 255);
    EXPECT_EQ (inside.getRed(), 0);

    const auto edge = image.getPixelAt (30, 45);
    // 85 % of 255 is 216.75, so 217.
    EXPECT_NEAR (edge.getAlpha(), 217, 2);
    EXPECT_GE (edge.getRed(), 250);
    EXPECT_EQ (image.getPixelAt (30, 47).getAlpha(), 0);
}
} // namespace
