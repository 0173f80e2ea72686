#pragma once

#include "references/ReferenceParameter.h"
#include "references/ReferenceSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace trelka::test
{
// A reference made from its spec; the test fails when the spec does not parse.
inline std::unique_ptr<ReferenceProcessor> makeReference (const juce::String& spec)
{
    juce::String error;
    auto reference = parseReferenceSpec (spec, error);
    EXPECT_NE (reference, nullptr) << error;
    return reference;
}

inline ReferenceParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* reference = dynamic_cast<ReferenceParameter*> (parameter); reference != nullptr && reference->getParameterID() == id)
            return reference;
    return nullptr;
}

// Runs a signal through both channels in blocks of the given size; returns channel 0.
inline std::vector<float> render (juce::AudioProcessor& processor, const std::vector<float>& input, int blockSize = 512)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (blockSize))
    {
        const auto count = static_cast<int> (std::min (input.size() - start, static_cast<size_t> (blockSize)));
        buffer.setSize (2, count, false, false, true);
        for (int c = 0; c < 2; ++c)
            std::copy_n (input.data() + start, count, buffer.getWritePointer (c));
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), count, output.data() + start);
    }
    return output;
}

inline std::vector<float> sine (double amplitude, double frequency, double sampleRate, int length)
{
    std::vector<float> signal (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        signal[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * frequency * i / sampleRate));
    return signal;
}

inline std::vector<float> whiteNoise (int length, int seed = 1)
{
    juce::Random random (seed);
    std::vector<float> signal (static_cast<size_t> (length));
    for (auto& sample : signal)
        sample = random.nextFloat() * 2.0f - 1.0f;
    return signal;
}

// The complex amplitude of the component that makes `cycles` whole periods in the last
// `length` samples: for a sine of amplitude A its magnitude is A.
inline std::complex<double> component (const std::vector<float>& signal, int length, int cycles)
{
    std::complex<double> sum;
    const auto start = signal.size() - static_cast<size_t> (length);
    for (int i = 0; i < length; ++i)
    {
        const auto angle = 2.0 * std::numbers::pi * cycles * i / length;
        sum += static_cast<double> (signal[start + static_cast<size_t> (i)]) * std::complex<double> (std::cos (angle), -std::sin (angle));
    }
    return sum * (2.0 / length);
}

inline double decibels (double amplitude)
{
    return 20.0 * std::log10 (amplitude);
}
} // namespace trelka::test
