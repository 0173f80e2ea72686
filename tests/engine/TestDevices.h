#pragma once

#include "engine/BiquadCoefficients.h"
#include "engine/Device.h"

#include <atomic>
#include <functional>

namespace trelka::test
{
// A job whose cancel flag the test sets.
struct CancelFlag : JobControl
{
    bool isCancelled() const override { return cancelled.load(); }
    std::atomic<bool> cancelled { false };
};

// Delays its input by `delay` samples and reports `reported` as its latency. It renders in blocks
// like a hosted plug-in, asking its job before each block; `afterBlock` sees the count of blocks
// done so far. Fewer input channels than outputs repeat the last input channel.
class DelayDevice : public Device
{
public:
    DelayDevice (double rateToUse, int delayToUse, int reportedToUse, int channelsToUse = 2)
        : rate (rateToUse), delay (delayToUse), reported (reportedToUse), channels (channelsToUse)
    {
    }

    double sampleRate() const override { return rate; }
    int blockSize() const override { return block; }
    int numChannels() const override { return channels; }
    int latencySamples() const override { return reported; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        const auto length = input.getNumSamples() + juce::jmax (0, extraTail);
        juce::AudioBuffer<float> output (channels, length);
        output.clear();
        for (int start = 0; start < length; start += block)
        {
            throwIfCancelled();
            const auto end = juce::jmin (length, start + block);
            for (int c = 0; c < channels; ++c)
            {
                const auto source = juce::jmin (c, input.getNumChannels() - 1);
                for (int i = start; i < end; ++i)
                {
                    const auto from = i - delay;
                    if (source >= 0 && from >= 0 && from < input.getNumSamples())
                        output.setSample (c, i, input.getSample (source, from));
                }
            }
            ++blocksDone;
            if (afterBlock)
                afterBlock (blocksDone);
        }
        return output;
    }

    int block = 64;
    int blocksDone = 0;
    std::function<void (int)> afterBlock;

private:
    double rate;
    int delay, reported, channels;
};
// Stereo biquad in transposed direct form II, in double precision, no latency.
class BiquadDevice : public Device
{
public:
    BiquadDevice (double rateToUse, BiquadCoefficients coefficientsToUse)
        : rate (rateToUse), k (coefficientsToUse)
    {
    }

    double sampleRate() const override { return rate; }
    int blockSize() const override { return 512; }
    int latencySamples() const override { return 0; }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override
    {
        const auto length = input.getNumSamples() + juce::jmax (0, extraTail);
        juce::AudioBuffer<float> output (2, length);
        for (int c = 0; c < 2; ++c)
        {
            const auto source = juce::jmin (c, input.getNumChannels() - 1);
            double z1 = 0.0, z2 = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const double x = i < input.getNumSamples() ? input.getSample (source, i) : 0.0;
                const auto y = k.b0 * x + z1;
                z1 = k.b1 * x - k.a1 * y + z2;
                z2 = k.b2 * x - k.a2 * y;
                output.setSample (c, i, static_cast<float> (y));
            }
        }
        return output;
    }

private:
    double rate;
    BiquadCoefficients k;
};
} // namespace trelka::test
