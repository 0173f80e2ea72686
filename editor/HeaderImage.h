#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace trelka::plugin
{
// One group caption of the control band: its text and its left x.
struct Caption
{
    const char* text;
    int x;
};

// The captions over the control band of a tab; none for a tab number that does not exist.
std::vector<Caption> captionsForTab (int tab);

// One group caption: small, bold, embossed, left-aligned at x on the baseline.
void drawCaption (juce::Graphics& g, const juce::String& text, int x, int baseline);

// The main view's background for a view of w x h pixels at the display's pixel scale: the
// textured light frame with the title band, the dark panel behind the content, the tab's
// captions, the divider before the status block and the frame. An RGB image of
// max(1, round(w * scale)) x max(1, round(h * scale)) pixels; the same arguments always give
// the same pixels.
juce::Image renderHeaderImage (int w, int h, float scale, int tab);
} // namespace trelka::plugin
