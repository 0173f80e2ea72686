#pragma once

#include "engine/Levels.h"
#include "engine/SampleRates.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka
{
// How an impulse response dies away: the Schroeder energy decay curve with the RT60 and early
// decay time read from it, the ring-out beyond the measurement's own ringing and the noise floor.
struct Decay
{
    double sampleRate = defaultSampleRate;
    int start = 0;               // index of the impulse sample where the analysis starts
    double rt60 = -1.0;          // seconds, from the T30 fit or else the T20 fit
    double edt = -1.0;           // early decay time, seconds
    juce::String rt60Basis;      // "T30", "T20" or empty
    double tailMs = -1.0;        // ms to the end of the last block (of a millisecond's whole samples) above the reference's ringing and −60 dB
    double noiseFloorDb = noLevelDb; // energy of the last tenth against the largest squared sample
    bool noiseReached = false;       // the last tenth has stopped falling: noiseFloorDb is the noise, not the decay
    // With a reference: how long the measurement's own response takes to fall 60 dB, in ms by
    // the same blocks (-1 without one). A decay whose tail is no longer is the measurement's as much as the
    // plug-in's: it is not read (rt60, edt and tailMs stay -1) and `unresolved` is set.
    double resolvedMs = -1.0;
    bool unresolved = false;
    std::vector<double> timeMs;     // one point per block, ms from start
    std::vector<double> edcDb;      // decay curve against its value at start
    std::vector<double> envelopeDb; // block energy against the largest squared sample; NaN past the last block
};

// `reference` (may be null) is the response of the same measurement through a wire, whose
// ringing the tail must rise above and which the decay is read net of, scaled to the response at
// its impulse; `referenceStart` is its impulse sample.
Decay analyseDecay (const std::vector<double>& response, int start, double sampleRate,
                    const std::vector<double>* reference, int referenceStart);
} // namespace trelka
