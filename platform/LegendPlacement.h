#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace trelka
{
// Curves as lines of pixels. A point with a coordinate that is not finite breaks its line; a
// line of one point is a lone point (a curve of points only gives one line per point).
using PixelLines = std::vector<std::vector<juce::Point<float>>>;

enum class LegendCorner
{
    topLeft,
    topRight,
    bottomLeft,
    bottomRight
};

// How many of the lines' segments and lone points touch the box.
int crossingsOf (juce::Rectangle<float> box, const PixelLines& lines);

struct LegendPlace
{
    juce::Rectangle<float> box;
    bool clear = true; // no line touches the box
};

// Where a legend of the size stands in the plot, `inset` from its edges: in the first place whose
// box grown by `margin` no line touches, of the corners from `preferred` on in the order top
// left, top right, bottom left, bottom right (and round), then midway along the preferred edge
// (top or bottom) and along the other; with every place touched, in the one touched least, the
// earlier in that order among equals, and not clear. A legend is never put over data where a
// place is free of it.
LegendPlace placeLegend (juce::Rectangle<float> plot, float width, float height, float inset, float margin,
                         LegendCorner preferred, const PixelLines& lines);
} // namespace trelka
