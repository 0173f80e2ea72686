#pragma once

#include "engine/Device.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace trelka::test
{
// A memoryless stereo device: output sample i of channel c is shape(x, i, c) of input sample x.
// The function sees the sample index so that it can add tones of its own.
class ShaperDevice : public Device
{
public:
    using Shape = std::function<double (double x, int index, int channel)>;

    ShaperDevice (double rateToUse, Shape shapeToUse) : rate (rateToUse), shape (std::move (shapeToUse)) {}

    double sampleRate() const override { return rate; }
    int blockSize() const override { return 512; }
    int latencySamples() const override { return 0; }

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
    double rate;
    Shape shape;
};

// A sine of the given amplitude and frequency at sample i, for shapes that add a tone.
inline double toneAt (double amplitude, double hz, double sampleRate, int i)
{
    return amplitude * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate);
}
} // namespace trelka::test
