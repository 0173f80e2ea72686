#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The PROBE tab: what the probe engine's latest outcome decoded ("qview": 0 the response, 1 its
// harmonics and THD, 2 the sine's spectrum, 3 the multitone), or what to do while there is none
// (by "qmode").
CurvePlan planProbeChart (const ChartInput& input);

// The name the probe sequence is offered under: "Probe sequence 48000 Hz.wav" at 48 kHz, and at
// 48 kHz before the processor is prepared.
juce::String probeSequenceFileName (double rate);

// The chart's message before anything was decoded, for each "qmode".
juce::String probeWaitingMessage (int qmode);
} // namespace trelka::plugin
