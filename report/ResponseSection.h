#pragma once

#include "engine/FrequencyResponse.h"
#include "engine/SweepSettings.h"
#include "report/PlotSpec.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace trelka::plugin
{
// The frequencies of the response table, Hz.
inline const std::vector<double> frequencyGrid { 20, 50, 100, 200, 500, 1000, 2000, 4000, 5000, 8000, 10000, 12000, 16000, 20000 };

// The sweep of the response and harmonics sections: from 10 Hz to the engine's automatic top,
// half a second of tail, pre-ringing kept, no impulse kept for decay analysis.
trelka::SweepSettings reportSweep (double levelDb, double seconds, int highestOrder);

// "latency <reported> reported / <measured> at the peak", both in samples; "no clear arrival" in
// place of the measured one when the response found none.
juce::String latencyText (const trelka::FrequencyResponse& response);

// A's or B's object under "response"; "foldedDb" as the response has it: null where clean, empty
// for a response read over its whole window.
juce::var responseToJson (const trelka::FrequencyResponse& response);

// The range a group delay chart is scaled to: the 2nd to the 98th percentile of the delays (the
// response's grid, where something came out), widened by that span on each side, so that the
// spikes a notch gives over a bin or two do not flatten the rest; empty without a finite delay.
std::optional<ChartRange> typicalDelaySpan (const std::vector<double>& delaysMs);

// A phase in the table: to 0.1 degree, and to whole degrees from 1000 on, where an unwrapped
// phase counts turns and a tenth of a degree says nothing.
juce::String phaseText (double degrees);

// Magnitude, phase, group delay and impulse response, each under `subtitle`; B's curves only
// with B. Drawn from the response's bins, every peak and notch included; no phase or delay
// where nothing came out. Where folded products move a response, the magnitude's caption says
// so (foldedResponseNote) and a veil of the slot's colour, named the same, lies over those bands.
std::vector<SectionChart> responseCharts (const trelka::FrequencyResponse& a, const trelka::FrequencyResponse* b,
                                          const juce::String& subtitle);

// The null test's expected lag of B against A (negative when B is late) from the delays the two
// responses measured beyond their reported latencies; 0 when either found no clear arrival.
int nullLagOf (const trelka::FrequencyResponse& a, const trelka::FrequencyResponse& b);

// Magnitude and phase at each frequency of frequencyGrid, read from the response's bins (between the
// grid's points for a response without them); B's columns only with B.
SectionTable responseTable (const trelka::FrequencyResponse& a, const trelka::FrequencyResponse* b);
} // namespace trelka::plugin
