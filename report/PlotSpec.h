#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace trelka::plugin
{
// One curve of a line chart. Points pair xs[i] with ys[i] up to the shorter of the two; a value
// that is not finite breaks the line. An empty name keeps the curve out of the legend.
struct PlotSeries
{
    juce::String name;
    std::vector<double> xs, ys;
    juce::Colour colour;
    float width = 2.0f;
    bool dashed = false;
    bool markers = false; // a dot at every point
};

// A labelled vertical marker line, at x in axis units.
struct PlotMark
{
    double x = 0.0;
    juce::String label;
};

// A line chart as a report section describes it; the renderer works on its own copy.
struct PlotSpec
{
    juce::String title, subtitle, xLabel, yLabel;
    bool logX = true;
    double xMin = 20.0, xMax = 20000.0;
    double yMin = -60.0, yMax = 6.0;
    bool autoY = false;          // derive the y range from the points within the x range
    double autoYPad = 3.0;       // margin below the lowest and above the highest value
    double autoYMinSpan = 6.0;   // smallest span autoY may choose
    double autoYFloor = -1.0e9;  // lowest yMin autoY may choose
    double autoYCeiling = 1.0e9; // highest yMax autoY may choose
    // The y values are levels in dB, whose -300 marks no level: such a point is none. Off for a
    // chart of any other quantity, where -300 (degrees, ms) is a value like any other.
    bool yIsLevel = true;
    std::vector<PlotSeries> series; // drawn in order, later ones on top
    std::vector<PlotMark> marks;
    std::vector<juce::String> notes; // legend lines under the series names

    void addSeries (const juce::String& name,
                    const std::vector<double>& xs,
                    const std::vector<double>& ys,
                    juce::Colour colour,
                    bool dashed = false,
                    float width = 2.0f,
                    bool markers = false);
};

// A frequency chart: a logarithmic x axis from 20 Hz to 20 kHz titled "Frequency (Hz)".
PlotSpec makeFrequencyPlot (const juce::String& title, const juce::String& subtitle, const juce::String& yLabel);

struct ChartRange
{
    double low, high;
};

// The share of an axis's span kept free between the frame and the outermost drawn point, so
// that a dot or a line end is never drawn on (or half under) the frame.
inline constexpr double chartEdgeShare = 0.02;

// The y range the chart is drawn with: the spec's own, or with autoY the data's range padded,
// kept within the floor and ceiling and widened to the minimum span around its centre; then
// widened so that every point inside the floor and ceiling, and every measured point (a series
// with markers) wherever it lies, is at least chartEdgeShare of the span inside the frame. Only
// finite points inside the x range count, and on a chart of levels no-level marks (-300 dB)
// count as no point. AutoY
// without such a point keeps the spec's range.
ChartRange chartYRange (const PlotSpec& spec);

// The x range the chart is drawn with: the spec's own, widened by chartEdgeShare of its span
// (in decades on a logarithmic axis) on each side when a series has markers, so that the dots
// at the ends of the range are drawn whole.
ChartRange chartXRange (const PlotSpec& spec);

// A time-frequency image: frames left to right, each a level per bin from the bottom of the
// frequency axis up, the bins equally spaced.
struct SpectrogramSpec
{
    juce::String title, subtitle, xLabel, yLabel;
    std::vector<std::vector<float>> frames;
    double xStart = 0.0, xEnd = 1.0; // time at the left and right edges
    double yLow = 0.0, yHigh = 1.0;  // frequency at the bottom and top edges
    float floorDb = -140.0f;         // shown darkest
    float topDb = 0.0f;              // shown brightest
    juce::String unit = "dB";        // above the colour bar
};
} // namespace trelka::plugin
