#pragma once

#include "report/PlotSpec.h"

#include <juce_graphics/juce_graphics.h>

namespace trelka::plugin
{
// The report's charts, drawn off screen without any component. Every text is drawn in DejaVu
// Sans, so that a chart looks the same on every machine that has Debian's fonts-dejavu-core,
// whatever else fontconfig lists. Any thread; no state is kept between calls.

// The chart typeface at `height` pixels, regular or bold.
juce::Font chartFont (float height, bool bold);

// The line chart as an image of width × height pixels (the plot area spans width − 112 by
// height − 136 pixels from (84, 74)).
juce::Image lineChartImage (const PlotSpec& spec, int width, int height);

// The spectrogram as an image (the image area spans width − 174 by height − 136 pixels from
// (84, 74), the colour bar to its right).
juce::Image spectrogramImage (const SpectrogramSpec& spec, int width, int height);

// Writes the chart as a PNG file (through a temporary sibling, see replaceFile). True when
// the file was written; the caller tells the user otherwise.
bool renderLineChart (const PlotSpec& spec, const juce::File& file, int width, int height);
bool renderSpectrogram (const SpectrogramSpec& spec, const juce::File& file, int width, int height);

// The image as a PNG file, through a temporary sibling.
bool writePngFile (const juce::Image& image, const juce::File& file);
} // namespace trelka::plugin
