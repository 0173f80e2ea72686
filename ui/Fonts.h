#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>

namespace trelka::ui
{
// Weights of the embedded Inter typeface, in the order the typefaces are built.
enum FontWeight
{
    Light = 0,
    Regular = 1,
    SemiBold = 2,
    Bold = 3,
    ExtraBold = 4
};

namespace PellunFonts
{
// The five embedded typefaces, one per weight. Always held by a shared pointer: the last
// holder to let go releases them.
struct FontSet
{
    std::array<juce::Typeface::Ptr, 5> typefaces;
};
} // namespace PellunFonts

// Where the current font set is found. Building typefaces from the embedded data is costly,
// so every user shares the one live set; none is kept alive once nobody holds it.
struct FontSetCache
{
    juce::SpinLock lock;
    std::weak_ptr<PellunFonts::FontSet> current;
};

// The live set of the cache, or a new one built from the embedded font files.
std::shared_ptr<PellunFonts::FontSet> loadFontSet (FontSetCache& cache);

// loadFontSet on the process-wide cache.
std::shared_ptr<PellunFonts::FontSet> fontSet();

// A font of the embedded typeface; the font keeps its typeface alive by itself.
juce::Font font (float height, FontWeight weight, float extraKerning);

// Width of the text set in one line, leading and trailing blanks included.
float textWidth (const juce::Font& font, const juce::String& text);

// Text on the light frame: a white highlight one pixel lower, then the text itself.
void drawEmbossedText (juce::Graphics& g, const juce::String& text, int startX, int baselineY,
                       juce::Colour colour, juce::Justification justification);
} // namespace trelka::ui
