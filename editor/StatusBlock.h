#pragma once

#include <juce_graphics/juce_graphics.h>

namespace trelka::plugin
{
// A status line as it is drawn: its text, perhaps with its dashes tightened, and the font that
// fits it into the block.
struct FittedStatusLine
{
    juce::String text;
    juce::Font font;
};

// The most lines the block draws.
inline constexpr int statusLinesDrawn = 6;

// The distance between two baselines for a block of n collected lines: 14.5 for up to five,
// 12.5 beyond.
float statusLineSpacing (int n);

// Fits a line into `widest` pixels: the font of height 9; when too wide, " - " for every
// "  -  " and a tighter kerning; then a smaller font, never below 8.5; then no kerning at all,
// never below 7.5. What is still too wide is drawn as it is.
FittedStatusLine fitStatusLine (const juce::String& line, float widest);

// Draws the first six lines of the block into a view of width w and height h with the status
// panel's width p: line 0 in ink, the others softer, embossed, from the baseline h - 90 down.
void drawStatusLines (juce::Graphics& g, const juce::StringArray& lines, int w, int h, int p);
} // namespace trelka::plugin
