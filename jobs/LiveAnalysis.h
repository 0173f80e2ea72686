#pragma once

#include "engine/BiquadCoefficients.h"
#include "engine/Levels.h"
#include "engine/SampleRates.h"

#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <vector>

namespace trelka::plugin
{
// What the live analyser publishes: everything it has seen of slot A since its last reset.
struct LiveSnapshot
{
    double sampleRate = defaultSampleRate;
    double seconds = 0.0;
    int latencySamples = 0;
    int averages = 0;                       // spectrum windows averaged, at most 200
    std::vector<double> frequencyHz;        // 240 log-spaced; empty while nothing is averaged
    std::vector<double> inputDb, outputDb;  // level in each 1/12-octave band
    std::vector<double> gainDb;             // output over input; NaN where undefined
    std::vector<double> coherence;          // 0 to 1
    double momentaryLufs = noLevelDb;
    double shortTermLufs = noLevelDb;
    double integratedLufs = noLevelDb;
    double inputIntegratedLufs = noLevelDb;
    double truePeakDb = noLevelDb;
    double samplePeakDb = noLevelDb;
    std::vector<double> loudnessTimes, momentaryHistory, shortTermHistory; // one per 100 ms, newest at 0 s
    std::vector<double> gainTimes, gainHistory;                           // one per 10 ms, newest at 0 s
    double correlation = 0.0;               // output left/right over the last 8192 frames
    std::vector<double> side, mid;          // the last 2048 output frames, oldest first
    bool silent = true;
    int id = 0;
};

// The analysis behind the live analyser, on its own thread: a history ring of everything seen,
// averaged spectra with the cross spectrum of input and output, BS.1770 loudness, peaks, a gain
// history and the output's stereo picture. Channels, here and in every stretch handed over:
// 0 input left, 1 input right, 2 output left, 3 output right.
class LiveAnalysis
{
public:
    static constexpr int channels = 4;
    static constexpr int ringFrames = 524288;
    static constexpr int windowSize = 8192;
    static constexpr int bins = windowSize / 2 + 1;
    static constexpr int maxStretch = 8192;

    LiveAnalysis();

    // Starts from nothing for audio at this rate whose output is `latency` samples late.
    void reset (double rate, int latency);

    // One stretch of at most maxStretch frames, four channel pointers.
    void process (const float* const* stretch, int frames);

    // The gain steps that the frames processed so far complete; after the stretches of a chunk.
    void updateGainHistory();

    // Averages the spectrum windows that have arrived, at most 64 per call.
    void updateSpectra();

    // Everything as it stands, with id 0.
    LiveSnapshot snapshot() const;

    double rate() const noexcept { return analysedRate; }
    int latency() const noexcept { return analysedLatency; }
    std::int64_t totalFrames() const noexcept { return total; }

private:
    void completeBlock();
    void analyseWindow (std::int64_t inputStart);
    float ringAt (int channel, std::int64_t frame) const;

    double analysedRate = defaultSampleRate;
    int analysedLatency = 0;
    std::vector<std::vector<float>> ring;
    std::int64_t total = 0;
    std::int64_t spectrumPosition = 0;
    std::int64_t gainPosition = 0;
    std::vector<double> inputPower, outputPower, crossReal, crossImag;
    int averaged = 0;
    std::vector<double> hann;
    trelka::BiquadCoefficients shelf, highPass;
    std::array<double, 16> filterStates {};
    double inputEnergy = 0.0, outputEnergy = 0.0;
    int framesInBlock = 0;
    int blockLength = 4800;
    std::deque<double> outputBlockPowers, inputBlockPowers;
    std::vector<double> outputGatingPowers, inputGatingPowers;
    std::deque<double> momentary, shortTerm;
    std::deque<double> gains;
    double truePeak = 0.0, samplePeak = 0.0;
    std::vector<float> truePeakCarry;

    // Work buffers, sized once.
    std::vector<float> peakScratch;
    std::vector<double> windowIn, windowOut;
    std::vector<std::complex<double>> binsIn, binsOut;
};
} // namespace trelka::plugin
