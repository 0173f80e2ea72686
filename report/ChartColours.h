#pragma once

#include <juce_graphics/juce_graphics.h>

namespace trelka::plugin
{
// The report charts' own colours. They match the page's style sheet, so a chart sits on the
// page without a seam.
extern const juce::Colour chartBackground;      // the whole image
extern const juce::Colour chartPanelColour;     // plot area of a line chart
extern const juce::Colour chartGridColour;      // decade and linear grid lines, legend outline
extern const juce::Colour chartMinorGridColour; // the other lines of a logarithmic axis
extern const juce::Colour chartLabelColour;     // tick labels, legend names
extern const juce::Colour chartDimColour;       // subtitle, axis titles, marks, legend notes
extern const juce::Colour chartTitleColour;

// Entry `index` of the ten-colour series palette, wrapping both ways: slot A uses 0 (orange),
// slot B 1 (blue).
juce::Colour seriesColour (int index);

// The colour of a harmonic order (1 to 7; every other order shares one grey).
juce::Colour orderColour (int order);

// The inferno map from `floor` (darkest) to `top` (brightest); a level that is not a number
// counts as the floor.
juce::Colour infernoColour (float level, float floor, float top);
} // namespace trelka::plugin
