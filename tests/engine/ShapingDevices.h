#pragma once

#include "engine/Device.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace trelka::test
{
// What the devices here have in common: their rate, blocks of 512, no latency.
class FixedRateDevice : public Device
{
public:
    explicit FixedRateDevice (double rateToUse) : rate (rateToUse) {}

    double sampleRate() const override { return rate; }
    int blockSize() const override { return 512; }
    int latencySamples() const override { return 0; }

private:
    double rate;
};

// A memoryless stereo device: output sample i of channel c is shape(x, i, c) of input sample x (0 in
// the tail). The function sees the sample index and the channel so that it can add tones of its
// own, treat the channels differently or see how long a render is.
class ShaperDevice : public FixedRateDevice
{
public:
    using Shape = std::function<double (double x, int index, int channel)>;

    ShaperDevice (double rateToUse, Shape shapeToUse) : FixedRateDevice (rateToUse), shape (std::move (shapeToUse)) {}

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        const auto length = input.getNumSamples() + std::max (0, extraTail);
        juce::AudioBuffer<float> output (2, length);
        for (int c = 0; c < 2; ++c)
        {
            const auto source = std::min (c, input.getNumChannels() - 1);
            for (int i = 0; i < length; ++i)
            {
                const double x = i < input.getNumSamples() && source >= 0 ? input.getSample (source, i) : 0.0;
                output.setSample (c, i, static_cast<float> (shape (x, i, c)));
            }
        }
        return output;
    }

private:
    Shape shape;
};

// A hard-knee compressor for a sine of known frequency, with exactly known dynamics. Its detector
// reads the sine's amplitude as sqrt(x[i]² + x[i − q]²) with q a quarter period (exact once a
// quarter period of a new level has passed, when the period is a whole multiple of 4 samples); its
// gain in dB follows the static target as a one-pole filter with the attack time constant while
// falling and the release time constant while rising.
class CompressorDevice : public FixedRateDevice
{
public:
    CompressorDevice (double rateToUse, double sineHz, double thresholdDbToUse, double ratioToUse,
                      double attackSeconds, double releaseSeconds)
        : FixedRateDevice (rateToUse),
          quarter (std::max (1, static_cast<int> (std::lround (rateToUse / sineHz / 4.0)))),
          thresholdDb (thresholdDbToUse),
          ratio (ratioToUse),
          attack (1.0 - std::exp (-1.0 / (attackSeconds * rateToUse))),
          release (1.0 - std::exp (-1.0 / (releaseSeconds * rateToUse)))
    {
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        const auto length = input.getNumSamples() + std::max (0, extraTail);
        juce::AudioBuffer<float> output (2, length);
        output.clear();
        const auto* x = input.getReadPointer (0);
        double gainDb = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double now = i < input.getNumSamples() ? x[i] : 0.0;
            const double earlier = i >= quarter && i - quarter < input.getNumSamples() ? x[i - quarter] : 0.0;
            const auto level = std::sqrt (now * now + earlier * earlier);
            const auto levelDb = level > 0.0 ? 20.0 * std::log10 (level) : -300.0;
            const auto target = levelDb > thresholdDb ? -(levelDb - thresholdDb) * (1.0 - 1.0 / ratio) : 0.0;
            gainDb += (target - gainDb) * (target < gainDb ? attack : release);
            const auto y = static_cast<float> (now * std::pow (10.0, gainDb / 20.0));
            output.setSample (0, i, y);
            output.setSample (1, i, y);
        }
        return output;
    }

private:
    int quarter;
    double thresholdDb, ratio, attack, release;
};

// A sine of the given amplitude and frequency at sample i, for shapes that add a tone.
inline double toneAt (double amplitude, double hz, double sampleRate, int i)
{
    return amplitude * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate);
}
} // namespace trelka::test
