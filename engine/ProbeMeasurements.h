#pragma once

#include "engine/Device.h"
#include "engine/FrequencyResponse.h"
#include "engine/Intermodulation.h"
#include "engine/Multitone.h"
#include "engine/SineAnalysis.h"

#include <juce_core/juce_core.h>

namespace trelka
{
// The decoding of a probe capture: where the sequence was found, the clock drift, and what the
// measurement list made of the captured stimuli.
struct ProbeResult
{
    bool found = false;        // the sequence was found and the whole list ran
    juce::String message;      // empty, or why not
    double startSample = 0.0;  // the sync chirp's first sample in the capture; fractional when resampled
    double driftPpm = 0.0;     // positive when the capture holds more samples than the sequence
    double chirpMatch = 0.0;   // about 1 for a capture at unity gain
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
} // namespace trelka
