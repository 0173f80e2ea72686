#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// One finished report as the report thread publishes it; never changed once published.
struct Report
{
    juce::File folder;
    juce::File page;         // report.html; empty when the run stopped before writing it
    juce::String pluginName; // slot A's
    juce::String error;      // empty on success; otherwise what the view shows after "Report: "
    double seconds = 0.0;    // from taking the job to publishing it
    int id = 0;              // 1 for the first report published
};
} // namespace trelka::plugin
