/*
 * Builds fonts from typeface data compiled into the program, and measures and draws text. A font
 * request fetches the live set from the shared cache, picks a typeface by weight, then sets height
 * and kerning. The cache holds the set only weakly, so a caller must keep the shared pointer for
 * the set to outlast a single request.
 */
#include "ui/Fonts.h"

#include "TrelkaFontData.h"

namespace trelka::ui
{
namespace
{
struct EmbeddedFile
{
    const char* data;
    int size;
};

// In weight order.
const std::array<EmbeddedFile, 5> embeddedFiles { {
    { TrelkaFontData::InterLight_otf, TrelkaFontData::InterLight_otfSize },
    { TrelkaFontData::InterRegular_otf, TrelkaFontData::InterRegular_otfSize },
    { TrelkaFontData::InterSemiBold_otf, TrelkaFontData::InterSemiBold_otfSize },
    { TrelkaFontData::InterBold_otf, TrelkaFontData::InterBold_otfSize },
    { TrelkaFontData::InterExtraBold_otf, TrelkaFontData::InterExtraBold_otfSize },
} };
} // namespace

std::shared_ptr<PellunFonts::FontSet> loadFontSet (FontSetCache& cache)
{
    // Held through the build, so that two threads arriving together cannot build two sets.
    const juce::SpinLock::ScopedLockType hold (cache.lock);

    if (auto live = cache.current.lock())
        return live;

    auto set = std::make_shared<PellunFonts::FontSet>();
    // The position in embeddedFiles becomes the index font() looks up by FontWeight, so both
    // orders must match.
    for (size_t weight = 0; weight < embeddedFiles.size(); ++weight)
        set->typefaces[weight] = juce::Typeface::createSystemTypefaceFor (embeddedFiles[weight].data,
                                                                          (size_t) embeddedFiles[weight].size);
    cache.current = set;
    return set;
}

std::shared_ptr<PellunFonts::FontSet> fontSet()
{
    static FontSetCache cache;
    return loadFontSet (cache);
}

juce::Font font (float height, FontWeight weight, float extraKerning)
{
    const auto set = fontSet();
    // A weight out of range lands on the nearest end: 7 becomes 4, ExtraBold.
    const auto index = (size_t) juce::jlimit (0, 4, (int) weight);
    return juce::Font (set->typefaces[index]).withHeight (height).withExtraKerningFactor (extraKerning);
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement line;
    line.addLineOfText (font, text, 0.0f, 0.0f);
    return line.getBoundingBox (0, -1, true).getWidth();
}

void drawEmbossedText (juce::Graphics& g, const juce::String& text, int startX, int baselineY,
                       juce::Colour colour, juce::Justification justification)
{
    // The highlight goes first so that the text covers it where they overlap; g is left with the
    // text's colour.
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.drawSingleLineText (text, startX, baselineY + 1, justification);
    g.setColour (colour);
    g.drawSingleLineText (text, startX, baselineY, justification);
}
} // namespace trelka::ui
