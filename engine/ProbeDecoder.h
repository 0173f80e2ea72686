#pragma once

#include "engine/ProbeMeasurements.h"
#include "engine/ProbeSequence.h"

#include <vector>

namespace trelka
{
// Where a capture comes from: what to check when the sequence is not in it differs.
enum class ProbeSource
{
    capture, // recorded by a Trelka: the routing
    file     // rendered elsewhere: the file's rate, start and level
};

// Finds the sequence in a capture taken at the sequence's rate (one or more channels; a mono
// capture serves both channels), aligns it to the sample, corrects the clock drift measured
// between the two chirps and replays the captured stimuli into the measurement list. Never
// throws for a capture that does not match: every failure is a message with `found` false,
// saying why the sequence was not found (never "not found" itself, which the caller says).
ProbeResult decodeProbeCapture (const ProbeSequence& sequence, const juce::AudioBuffer<float>& capture,
                                ProbeSource source = ProbeSource::capture);

// The sub-sample position of the peak of |values| at index, from the parabola through it and its
// neighbours; an index at either end, or a flat neighbourhood, stays whole.
double parabolicPeak (const std::vector<double>& values, int index);
} // namespace trelka
