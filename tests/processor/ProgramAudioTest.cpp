#include "hosting/ProgramAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using trelka::plugin::convertProgramRate;

juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

TEST (ProgramAudio, SameRateIsCopiedSampleForSample)
{
    const auto source = noise (2, 4801);
    const auto out = convertProgramRate (source, 44100.0, 44100.0);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), 4801);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4801; ++i)
            ASSERT_EQ (out.getSample (c, i), source.getSample (c, i));
}

TEST (ProgramAudio, OneChannelFeedsBoth)
{
    const auto source = noise (1, 1000);
    for (const auto rate : { 48000.0, 96000.0 })
    {
        const auto out = convertProgramRate (source, 48000.0, rate);
        ASSERT_EQ (out.getNumChannels(), 2);
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
    }
}

TEST (ProgramAudio, LengthFollowsTheRateRatio)
{
    struct Case
    {
        int samples;
        double fileRate, rate;
        int expected;
    };
    const Case cases[] = {
        { 44100 * 60, 44100.0, 48000.0, 48000 * 60 },
        { 48000 * 60, 48000.0, 44100.0, 44100 * 60 },
        { 192000 * 60, 192000.0, 44100.0, 44100 * 60 },
        { 1000, 48000.0, 44100.0, 918 },  // 918.75
        { 1, 96000.0, 44100.0, 1 },       // never empty
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samples);
        const juce::AudioBuffer<float> source (2, c.samples);
        EXPECT_EQ (convertProgramRate (source, c.fileRate, c.rate).getNumSamples(), c.expected);
    }
}

TEST (ProgramAudio, ASineKeepsItsFrequencyAcrossRates)
{
    // A 1 kHz sine at 44.1 kHz comes out as the same sine at 48 kHz, delayed by the two samples
    // a five-point interpolator centred on its middle point needs.
    constexpr double fileRate = 44100.0, rate = 48000.0, hz = 1000.0;
    juce::AudioBuffer<float> source (2, 4410);
    for (int i = 0; i < source.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            source.setSample (c, i, static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * i / fileRate)));

    const auto out = convertProgramRate (source, fileRate, rate);
    ASSERT_EQ (out.getNumSamples(), 4800);
    double worst = 0.0;
    for (int k = 100; k < 4700; ++k)
    {
        const auto inputPosition = k * fileRate / rate - 2.0;
        const auto expected = std::sin (2.0 * std::numbers::pi * hz * inputPosition / fileRate);
        worst = std::max (worst, std::abs (out.getSample (0, k) - expected));
    }
    EXPECT_LT (worst, 1e-4);
}
} // namespace
