#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace trelka::ui
{
// One line of the chart. Only the first min(x.size(), y.size()) points count; a y that is NaN or
// infinite leaves a gap in the line.
struct Curve
{
    std::vector<double> x; // ascending, in the x axis' unit
    std::vector<double> y;
    juce::String name;     // legend text; empty keeps the curve out of the legend
    // What the hover read-out calls the curve's value; empty: the name up to its first blank.
    juce::String readoutName;
    float alpha = 0.96f;
    float width = 1.8f;
    bool dashed = false;
    bool glow = true;
    // The curve's value at any x, where the points are only what is drawn of a finer measurement;
    // empty for a curve whose points are all there is.
    std::function<double (double)> reader;
    // Each point is a measurement of its own (a block size, a level, a test sine): nothing was
    // measured between them, so the pointer reads the points and never between them.
    bool pointsOnly = false;
    // What the read-out says at x where the curve has no value but knows why ("under -113.0 dBc",
    // "aliased"); empty, or an empty text, for "n/a".
    std::function<juce::String (double)> gapText;

    // The curve's value at x: the reader's when there is one; for a curve of points only, the
    // point at x; else interpolated along the first stretch between two points that spans x
    // (along ln x on a logarithmic axis), so that a figure whose x turns back (a transfer loop)
    // reads its first pass. NaN where nothing was measured: outside the curve's x range, next to
    // a gap, between the points of a curve of points only, or on an empty curve.
    double valueAt (double xValue, bool logarithmic) const;

    // Where a curve comes from: the plug-in in slot A, the one in slot B, or a held result of A.
    enum Style
    {
        aStyle = 0,
        bStyle = 1,
        heldStyle = 2
    };

    // The look of where the curve comes from, applied after the view chose its own: A keeps the
    // curve as it is; B alpha 0.72, width 1.4, dashed, no glow; held alpha 0.36, width 1.2, no
    // glow. Any other value changes nothing.
    void setStyle (int style);

    // A gap wherever x lies above the limit or below 25 Hz, for the points both x and y hold.
    void clipFrequency (double limit);
};
} // namespace trelka::ui
