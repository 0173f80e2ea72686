#pragma once

#include "jobs/Twin.h"

namespace trelka::plugin
{
// What decides the chart's message when there is nothing to draw.
struct ChartMessageInput
{
    juce::String viewMessage; // a curve builder's own reason, empty when it had none
    bool slotALoaded = false;
    bool slotBLoaded = false;
    juce::String twinErrorA;               // why twin A could not be opened
    const Twin::Result* resultA = nullptr; // twin A's latest result
    bool resultAIsTheView = false;         // that result is of what the view shows
    bool measuring = false;                // twin A measures on its own (LIVE) or for a RUN
    juce::String silence; // what the chart says of the slots whose plug-ins gave no signal back
};

// Said when the view's own result is in but the builder found nothing to draw and no reason:
// never "Measuring...", which would then stand for ever.
inline constexpr const char* nothingToDrawText = "A measured nothing this view can draw";

// The first that applies: the builder's reason; "Load a plug-in in slot A" with both slots
// empty; "Cannot measure: " and twin A's error; the error of A's result; the slots that gave
// no signal back; nothingToDrawText when A's result is the view's; "Measuring..." while twin A
// measures the view; else "Press RUN to measure the plug-in".
juce::String chooseChartMessage (const ChartMessageInput& input);
} // namespace trelka::plugin
