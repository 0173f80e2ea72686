#include "hosting/ProgramAudio.h"

#include "engine/Fft.h"
#include "engine/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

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

TEST (ProgramAudio, ASineKeepsItsFrequencyAndTimeAcrossRates)
{
    // A 1 kHz sine at 44.1 kHz comes out as the same sine at 48 kHz, at the same instants: the
    // resampler takes its own delay out.
    constexpr double fileRate = 44100.0, rate = 48000.0, hz = 1000.0;
    juce::AudioBuffer<float> source (2, 4410);
    for (int i = 0; i < source.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            source.setSample (c, i, static_cast<float> (std::sin (2.0 * std::numbers::pi * hz * i / fileRate)));

    const auto out = convertProgramRate (source, fileRate, rate);
    ASSERT_EQ (out.getNumSamples(), 4800);
    double worst = 0.0;
    for (int k = 400; k < 4400; ++k)
    {
        const auto expected = std::sin (2.0 * std::numbers::pi * hz * k / rate);
        worst = std::max (worst, std::abs (out.getSample (0, k) - expected));
    }
    EXPECT_LT (worst, 1e-4);
}

// Audio made at a rate, 2 s of it, the same in both channels.
using Maker = std::function<juce::AudioBuffer<float> (double rate)>;
constexpr double madeSeconds = 2.0;

// A sound defined at every instant: the same sound made at the file's rate and at the device's,
// so that what converting it changes is all that differs.
Maker madeFrom (std::function<double (double seconds)> sound)
{
    return [sound] (double rate)
    {
        const auto samples = static_cast<int> (madeSeconds * rate);
        juce::AudioBuffer<float> audio (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            const auto value = static_cast<float> (sound (i / rate));
            audio.setSample (0, i, value);
            audio.setSample (1, i, value);
        }
        return audio;
    };
}

// 15000 Hz is bin 20480 of a 65536-point transform at 48 kHz: a whole number of periods, so a
// converted sine shows nothing but its own bin unless the conversion made it.
constexpr double sineHz = 15000.0;

Maker halfScaleSine()
{
    return madeFrom ([] (double t) { return 0.5 * std::sin (2.0 * std::numbers::pi * sineHz * t); });
}

// Pink noise below 19 kHz: sines a 1/12 octave apart from 20 Hz, of equal power per octave
// (amplitude falling as 1/sqrt(f)), at random phases.
Maker pinkBelow19k()
{
    std::vector<std::pair<double, double>> tones;
    juce::Random random (7);
    for (int k = 0; k < 120; ++k)
        if (const auto hz = 20.0 * std::pow (2.0, k / 12.0); hz < 19000.0)
            tones.push_back ({ hz, 2.0 * std::numbers::pi * random.nextDouble() });
    return madeFrom ([tones] (double t)
    {
        double sum = 0.0;
        for (const auto& [hz, phase] : tones)
            sum += std::sin (2.0 * std::numbers::pi * hz * t + phase) / std::sqrt (hz);
        return 0.04 * sum;
    });
}

// Pink noise up to the Nyquist frequency of the rate it is made at, as a file holds it: white
// noise through a pink filter of -3 dB per octave (within 0.05 dB from 10 Hz up, Kellet's).
Maker fullBandPink()
{
    return [] (double rate)
    {
        juce::Random random (3);
        const auto samples = static_cast<int> (madeSeconds * rate);
        juce::AudioBuffer<float> audio (2, samples);
        double b[7] = {};
        for (int i = 0; i < samples; ++i)
        {
            const auto w = 2.0 * random.nextDouble() - 1.0;
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            const auto pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
            b[6] = w * 0.115926;
            audio.setSample (0, i, static_cast<float> (0.05 * pink));
            audio.setSample (1, i, static_cast<float> (0.05 * pink));
        }
        return audio;
    };
}

// The strongest bin but the sine's own, against the sine's, over 65536 samples from the middle.
double worstImageDbc (const juce::AudioBuffer<float>& audio, double rate)
{
    constexpr size_t n = 65536;
    const auto start = (audio.getNumSamples() - static_cast<int> (n)) / 2;
    std::vector<double> samples (n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = audio.getSample (0, start + static_cast<int> (i));
    const auto bins = trelka::forwardRealFft (samples, n);
    const auto line = static_cast<size_t> (std::lround (sineHz * n / rate));
    double worst = 0.0;
    for (size_t b = 0; b < bins.size(); ++b)
        if (b != line)
            worst = std::max (worst, std::norm (bins[b]));
    return 10.0 * std::log10 (std::max (worst, 1e-300) / std::norm (bins[line]));
}

TEST (ProgramAudio, MaterialAtAnotherRateKeepsItsLoudnessAndMakesNoImages)
{
    struct Case
    {
        const char* what;
        Maker make;
        double fileRate;
        bool againstTheFile; // the file's own loudness at its rate; else the same sound made at the device's
        bool sine;           // a single line, whose images can be read
    };
    // Most music is at 44.1 kHz and the bench often runs at 48 kHz; 96 kHz comes down. The
    // loudness of the converted file is within 0.05 LU of what it should be, and a sine has no
    // image above -100 dBc (a 5-point interpolator lost 1.2 dB at 15 kHz, imaged at -18 dBc and
    // took 0.25 LU off full-band pink noise). Pink noise above 24 kHz cannot play at 48 kHz: from
    // 96 kHz it is the noise below 19 kHz that is compared.
    const Case cases[] = {
        { "15 kHz sine from 44.1 kHz", halfScaleSine(), 44100.0, false, true },
        { "15 kHz sine from 96 kHz", halfScaleSine(), 96000.0, false, true },
        { "full-band pink noise from 44.1 kHz", fullBandPink(), 44100.0, true, false },
        { "pink noise below 19 kHz from 44.1 kHz", pinkBelow19k(), 44100.0, false, false },
        { "pink noise below 19 kHz from 96 kHz", pinkBelow19k(), 96000.0, false, false },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = c.make (c.fileRate);
        const auto converted = convertProgramRate (file, c.fileRate, rate);
        ASSERT_EQ (converted.getNumSamples(), static_cast<int> (madeSeconds * rate));

        const auto expected = c.againstTheFile ? trelka::measureLoudness (file, c.fileRate).integratedLufs
                                               : trelka::measureLoudness (c.make (rate), rate).integratedLufs;
        EXPECT_NEAR (trelka::measureLoudness (converted, rate).integratedLufs, expected, 0.05);
        if (c.sine)
            EXPECT_LT (worstImageDbc (converted, rate), -100.0);
    }
}

TEST (ProgramAudio, WhatWasDoneToTheFileIsSaid)
{
    struct Case
    {
        double fileRate, rate;
        int channels;
        const char* said;
    };
    const Case cases[] = {
        { 48000.0, 48000.0, 2, "" },
        { 44100.0, 48000.0, 2, "converted from 44.1 kHz to 48 kHz" },
        { 22050.0, 96000.0, 1, "converted from 22.05 kHz to 96 kHz; mono, played on both channels" },
        { 48000.0, 48000.0, 1, "mono, played on both channels" },
    };
    for (const auto& c : cases)
    {
        trelka::plugin::ProgramAudio program;
        program.fileSampleRate = c.fileRate;
        program.sampleRate = c.rate;
        program.fileChannels = c.channels;
        EXPECT_EQ (trelka::plugin::programPlayedText (program), c.said);
    }
}
} // namespace
