#pragma once

#include "engine/Device.h"
#include "engine/FrequencyResponse.h"
#include "engine/Intermodulation.h"
#include "engine/Multitone.h"
#include "engine/SineAnalysis.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka
{
// How one part of the sequence came back in a capture.
enum class PartArrival
{
    received, // it came back, after a quiet gap
    missing,  // nothing of it came back: silence, a constant, or 60 dB or more under the chirps
    echo      // the gap before it still held earlier parts: what it reads is not the device's alone
};

// The decoding of a probe capture: where the sequence was found, the clock drift, and what the
// measurement list made of the captured stimuli.
struct ProbeResult
{
    bool found = false;        // the sequence was found and the whole list ran
    juce::String message;      // empty, or why not
    double startSample = 0.0;  // the sync chirp's first sample in the capture; fractional when resampled
    // The sync chirp's whole sample on the sequence's clock, the capture's first sample taken to
    // lie on it: the latency counts up to it, and the phase holds what lies beyond.
    int wholeStart = 0;
    double driftPpm = 0.0;     // positive when the capture holds more samples than the sequence
    double chirpMatch = 0.0;   // about 1 for a capture at unity gain
    // One per part of the sequence, in the list's order, once the sequence was found. The reading
    // of a missing part stays at its default: nothing of the device is in it.
    std::vector<PartArrival> arrivals;
    FrequencyResponse response;
    SineAnalysis sine;
    Intermodulation intermodulation;
    MultitoneAnalysis multitone;
};

// The probe's fixed measurement list, on channel 0 of the device, each result moved into its
// field. The probe sequence has no header: sender and receiver agree because both run exactly
// this list, so any change to it makes a new, incompatible version of the sequence. Exceptions
// of the device pass through, leaving the fields filled so far.
void runProbeMeasurements (Device& device, ProbeResult& result);

// The result's reading that the list's render `part` made, back to its default.
void clearProbeReading (ProbeResult& result, size_t part);

// The list's render that each reading comes from.
enum ProbePart : size_t
{
    probeResponsePart = 0,
    probeSinePart,
    probeImdPart,
    probeMultitonePart
};
} // namespace trelka
