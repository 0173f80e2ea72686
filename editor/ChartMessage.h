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
    bool twinALive = false;
    juce::String silence; // what the chart says of the slots whose plug-ins gave no signal back
};

// The first that applies: the builder's reason; "Load a plug-in in slot A" with both slots
// empty; "Cannot measure: " and twin A's error; the error of A's result; the slots that gave
// no signal back; "Measuring..." while LIVE is on or A has a result; else "Press RUN to measure
// the plug-in".
juce::String chooseChartMessage (const ChartMessageInput& input);
} // namespace trelka::plugin
