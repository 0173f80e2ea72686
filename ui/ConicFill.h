#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace trelka::ui
{
struct ColourStop
{
    float position; // 0 .. 1 around the circle
    juce::Colour colour;
};

// The colour of ascending stops at t, interpolated between its neighbours; the last stop's
// colour beyond them.
juce::Colour conicColourAt (const std::vector<ColourStop>& stops, float t);

// Fills the ellipse with colours that change with the angle (clockwise from twelve o'clock,
// starting at startDegrees), as brushed metal catches light.
void fillConicEllipse (juce::Graphics& g, juce::Rectangle<float> ellipse, float startDegrees,
                       const std::vector<ColourStop>& stops);
} // namespace trelka::ui
