#pragma once

#include "engine/JobControl.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace trelka
{
// The probe signal for one sample rate: silence, the sync chirp, every stimulus of the probe's
// measurement list 0.3 s apart, the closing chirp, silence. It carries no data of its own; both
// ends rebuild it from the rate.
struct ProbeSequence
{
    struct Part
    {
        int start = 0;  // first sample in `audio`
        int length = 0;
    };

    double sampleRate = 0.0;
    juce::AudioBuffer<float> audio;  // 2 channels
    int syncStart = 0;               // first sample of the sync chirp, the lead-in's length
    int closingStart = 0;            // first sample of the closing chirp
    std::vector<Part> parts;         // in the order of the measurement list
    std::vector<double> chirp;       // the sync chirp, the decoder's correlation template
};

// An exponential sweep from 200 Hz to 0.4 fs over round(0.25 fs) samples at amplitude 0.25, with
// 5 ms raised-cosine fades at both ends. With a stretch other than 1, the chirp as a clock that
// many times slower records it: sample i holds its value at i / stretch.
std::vector<double> makeSyncChirp (double sampleRate, double stretch = 1.0);

// Records every stimulus of the measurement list through a wire and lays the sequence out.
// The same rate always gives the same sequence. Throws std::invalid_argument, before anything
// is made, for a rate outside the bench's (SampleRates.h), and Cancelled, before each stimulus,
// once `job` (when given) is cancelled.
ProbeSequence buildProbeSequence (double sampleRate, const JobControl* job = nullptr);
} // namespace trelka
