#pragma once

#include "engine/Loudness.h"
#include "engine/NonFinite.h"
#include "engine/SampleRates.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace trelka
{
// What processing did to program material: the dry render against the processed one, frame by
// frame on the mid signal, with the frames classed on the dry signal.
struct ProgramAnalysis
{
    // One fixed band: processed minus dry, and side against mid, in dB; NaN where a power is 0.
    struct Band
    {
        double lo = 0.0, hi = 0.0;
        double all = 0.0, voiced = 0.0, sibilant = 0.0;
        double sideToMidIn = 0.0, sideToMidOut = 0.0;
    };

    double sampleRate = defaultSampleRate;
    double seconds = 0.0;           // the shorter buffer's length
    Loudness loudnessIn, loudnessOut; // each of a whole buffer
    std::vector<double> freq;       // 360 log-spaced points, Hz
    std::vector<double> ltasInDb, ltasOutDb; // long-term mid spectra, dB per bin (sine-equivalent), floor −200
    std::vector<double> diffAll, diffVoiced, diffSibilant; // processed − dry; NaN where undefined
    int framesVoiced = 0, framesSibilant = 0, framesOther = 0, framesSilent = 0;
    std::vector<Band> bands;        // up to 12, those below Nyquist
    std::vector<std::vector<float>> spectrogramIn, spectrogramOut; // at most 1600 rows, floor −200
    // The first sample of each buffer that is NaN or infinite. Where one is found, nothing above
    // but the rate and the length was measured: every other field keeps its default.
    NonFiniteSample nonFiniteIn, nonFiniteOut;
};

// The length of one analysis frame at the rate: the power of two at or above 0.0427 s (2048 at
// 44.1 kHz, 4096 at 48 kHz). Material shorter than that has no frame, so no spectrum.
int programFrameLength (double sampleRate);

// Both buffers are read as aligned; only their common length is framed.
ProgramAnalysis analyseProgram (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed,
                                double sampleRate);

// Why the analysis holds no figure, in lower case: "the input holds a NaN in the left channel at
// sample 100000 (2.083 s)", or "the output holds ..." (the input's is said first); empty when
// every sample of both was a number.
juce::String programNonFiniteText (const ProgramAnalysis& analysis);

// The power spectrum (one value per bin of an fftSize-point transform) smoothed over 1/fraction
// of an octave around each frequency; narrower than three bins it is interpolated instead. Bin 0
// never counts; a spectrum of fewer than three bins gives zeros.
std::vector<double> smoothFractionalOctave (const std::vector<double>& power, double sampleRate, int fftSize,
                                            const std::vector<double>& frequencies, double fraction);
} // namespace trelka
