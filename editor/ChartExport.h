#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace trelka::plugin
{
// What a save dialog of the export menu writes: the chart's picture or the curves' text, both
// taken when the item was chosen, so the file holds what the screen showed then.
struct ChartExport
{
    bool png = true;
    juce::Image image; // the PNG's picture
    juce::String csv;  // the CSV's text, "\n" line ends
};

// Writes an image to a stream as PNG; whether it succeeded.
using PngEncoder = std::function<bool (juce::OutputStream& stream, const juce::Image& image)>;
bool encodePng (juce::OutputStream& stream, const juce::Image& image);

// Writes the export to `target` through a temporary file beside it that then takes its place,
// so a failed write leaves the earlier file as it was. The CSV is UTF-8 without a byte-order
// mark, with CR LF line ends. Whether the file was written.
bool saveChartExport (const juce::File& target, const ChartExport& content, const PngEncoder& encode = encodePng);

// "Saved <name>" or "Could not save <name>", the name with its extension and without its folder.
juce::String exportStatus (const juce::File& target, bool saved);
} // namespace trelka::plugin
