#include "hosting/ProgramAudio.h"

#include <cmath>
#include <vector>

namespace trelka::plugin
{
juce::AudioBuffer<float> convertProgramRate (const juce::AudioBuffer<float>& source, double fileRate, double rate)
{
    const auto count = source.getNumSamples();
    const auto ratio = fileRate / rate;
    // count × rate / fileRate rather than count / ratio: the rounded ratio would put exact
    // lengths a sample short (60 s at 48 kHz into 44.1 kHz gives 2645999.9999999995).
    const auto outLength = juce::jmax (1, static_cast<int> (std::floor (static_cast<double> (count) * rate / fileRate)));

    juce::AudioBuffer<float> out (2, outLength);
    const auto exact = std::abs (ratio - 1.0) < 1e-9;
    std::vector<float> padded;
    if (! exact)
        padded.resize (static_cast<size_t> (count) + 64);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* input = source.getReadPointer (juce::jmin (channel, source.getNumChannels() - 1));
        auto* output = out.getWritePointer (channel);
        if (exact)
        {
            const auto copied = juce::jmin (count, outLength);
            std::copy (input, input + copied, output);
            std::fill (output + copied, output + outLength, 0.0f);
            continue;
        }

        // The interpolator reads a few samples past the last one it needs: zeros stand there.
        std::copy (input, input + count, padded.begin());
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, padded.data(), output, outLength);
    }
    return out;
}
} // namespace trelka::plugin
