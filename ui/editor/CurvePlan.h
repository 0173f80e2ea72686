#pragma once

#include "jobs/Twin.h"
#include "ui/Chart.h"
#include "ui/editor/HeldCurves.h"

#include <memory>
#include <optional>
#include <vector>

namespace trelka::plugin
{
// Everything the chart of a tab is built from, copied on the message thread: the settings that
// choose what is drawn, the slots, the twins' latest results and the held ones.
struct ChartInput
{
    int tab = 0;
    int view = 0;  // LINEAR: 0 MAGNITUDE, 1 PHASE, 2 DELAY, 3 IMPULSE
    int hview = 0; // HARMONICS: 0 HARMONICS, 1 HAMMERSTEIN
    bool difference = false;

    bool slotALoaded = false;
    bool slotBLoaded = false;
    std::shared_ptr<const Twin::Result> resultA, resultB;
    HeldResults held;        // oldest first
    juce::String twinErrorA; // why twin A could not be opened
    bool twinALive = false;
};

// What a chart shows, as a builder plans it and the view hands it to the chart: the curves,
// the axes and the range where the view sets them (what a plan leaves unset keeps the chart's
// last value), the legend's place and the message shown while there is nothing to draw.
struct CurvePlan
{
    enum class Range
    {
        keep,      // the chart's last range mode stays
        automatic, // fitted to the curves from the y axis given
        fixed      // exactly the y axis given
    };

    std::vector<ui::Curve> curves;
    std::optional<ui::Chart::Axis> xAxis, yAxis;
    Range range = Range::keep;
    bool symmetric = false;     // automatic only: around 0, from the steps
    std::vector<double> steps;  // automatic only
    bool legendAtBottom = false;
    juce::String viewMessage;   // the builder's own reason why nothing can be drawn
    juce::String message;       // what the chart says while it has no curve
};
} // namespace trelka::plugin
