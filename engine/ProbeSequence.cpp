/*
 * Builds the probe signal by running the measurement list against a device that hands its input
 * straight back, then laying those recordings out between two copies of one chirp. The parts keep
 * the order in which the measurements rendered, and each entry of parts describes the recording
 * with the same index. All positions are fixed before the audio buffer is sized, and both chirps
 * and recordings are written into it last.
 */
#include "engine/ProbeSequence.h"

#include "engine/ProbeMeasurements.h"
#include "engine/SampleRates.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace trelka
{
namespace
{
// Rounds to the nearest sample: 0.25 s at 11025 Hz is 2756.25, so 2756.
int roundedSamples (double seconds, double sampleRate)
{
    return static_cast<int> (std::round (seconds * sampleRate));
}

// A wire that keeps a copy of everything it plays: the copies become the sequence's parts.
class RecordingDevice : public Device
{
public:
    explicit RecordingDevice (double rateToUse) : rate (rateToUse) {}

    double sampleRate() const override { return rate; }
    int blockSize() const override { return 512; }
    int numChannels() const override { return 2; }
    int latencySamples() const override { return 0; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        throwIfCancelled();
        const auto length = input.getNumSamples();
        // The requested tail becomes silence at the end of the recording, so the part reserves
        // room for a real device to ring out. A negative tail counts as none.
        juce::AudioBuffer<float> output (2, length + juce::jmax (0, extraTail));
        output.clear();

        const auto inputChannels = input.getNumChannels();
        // A mono input goes to both channels, since jmin (1, 0) picks channel 0 again; channels
        // past the second are dropped.
        if (inputChannels > 0 && length > 0 && ! input.hasBeenCleared())
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, 0, input, juce::jmin (c, inputChannels - 1), 0, length);

        recorded.push_back (output);
        return output;
    }

    std::vector<juce::AudioBuffer<float>> recorded;

private:
    double rate;
};
} // namespace

std::vector<double> makeSyncChirp (double sampleRate, double stretch)
{
    const auto n = roundedSamples (0.25, sampleRate);
    const auto T = n / sampleRate;
    const auto L = std::log (0.4 * sampleRate / 200.0);
    const auto twoPiStart = 1256.6370614359173; // 2π · 200 Hz
    const auto fade = roundedSamples (0.005, sampleRate);
    // The last sample is the last i whose i / stretch does not pass n - 1. At 48 kHz n is 12000,
    // and a stretch of 1.001 gives floor (12010.999) + 1 = 12011 samples.
    const auto length = n > 0 ? static_cast<int> (std::floor ((n - 1) * stretch)) + 1 : 0;

    std::vector<double> chirp ((size_t) juce::jmax (0, length));
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / stretch;
        // The phase is the integral of 200·exp (tL / T) Hz, so the frequency starts at 200 Hz and
        // would reach 0.4 fs at t = n.
        auto value = 0.25 * std::sin (twoPiStart * T / L * (std::exp (t / sampleRate / T * L) - 1.0));
        if (t < fade)
            value *= 0.5 - 0.5 * std::cos (std::numbers::pi * t / fade);
        if (t >= n - fade)
            value *= 0.5 - 0.5 * std::cos (std::numbers::pi * (n - 1 - t) / fade);
        chirp[(size_t) i] = value;
    }
    return chirp;
}

ProbeSequence buildProbeSequence (double sampleRate, const JobControl* job)
{
    // Everything a sequence holds is sized by its rate: 4 MHz would ask for gigabytes.
    if (! isUsableSampleRate (sampleRate))
        throw std::invalid_argument (std::string ("no probe sequence at a sample rate outside ") + sampleRateRangeText);

    ProbeSequence sequence;
    sequence.sampleRate = sampleRate;
    sequence.chirp = makeSyncChirp (sampleRate);

    RecordingDevice recorder (sampleRate);
    // render() checks for cancellation, so the job must be in place before the measurements start.
    recorder.job = job;
    ProbeResult scratch;
    runProbeMeasurements (recorder, scratch);

    const auto n = static_cast<int> (sequence.chirp.size());
    const auto quarter = roundedSamples (0.25, sampleRate);
    const auto gap = roundedSamples (0.3, sampleRate);

    sequence.syncStart = quarter;
    // At 48 kHz the first part starts at 12000 + 12000 + 12000 = 36000, and each later one starts
    // 14400 samples after the end of the part before it. The closing chirp therefore also follows
    // a full gap.
    auto position = quarter + n + quarter;
    for (const auto& part : recorder.recorded)
    {
        sequence.parts.push_back ({ position, part.getNumSamples() });
        position += part.getNumSamples() + gap;
    }
    sequence.closingStart = position;

    sequence.audio.setSize (2, position + n + quarter);
    sequence.audio.clear();
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto value = static_cast<float> (sequence.chirp[(size_t) i]);
            sequence.audio.setSample (c, sequence.syncStart + i, value);
            sequence.audio.setSample (c, sequence.closingStart + i, value);
        }
        // A recording still flagged as cleared is skipped, because its place in the audio is
        // already silent.
        for (size_t p = 0; p < recorder.recorded.size(); ++p)
            if (! recorder.recorded[p].hasBeenCleared())
                sequence.audio.copyFrom (c, sequence.parts[p].start, recorder.recorded[p], c, 0, sequence.parts[p].length);
    }
    return sequence;
}
} // namespace trelka
