#include "jobs/CheckSignals.h"

#include "engine/Levels.h"

#include <cmath>

namespace trelka::plugin
{
juce::AudioBuffer<float> makeNoise (int samples, double amplitude, std::int32_t seed)
{
    juce::AudioBuffer<float> noise (2, juce::jmax (0, samples));
    juce::Random random (seed);
    for (int c = 0; c < 2; ++c)
    {
        auto* out = noise.getWritePointer (c);
        for (int i = 0; i < noise.getNumSamples(); ++i)
            out[i] = static_cast<float> ((2.0 * random.nextDouble() - 1.0) * amplitude);
    }
    return noise;
}

double maxDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    const auto length = juce::jmin (a.getNumSamples(), b.getNumSamples());
    auto largest = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto* x = a.getReadPointer (c);
        const auto* y = b.getReadPointer (c);
        for (int i = 0; i < length; ++i)
        {
            const auto difference = std::abs (static_cast<double> (x[i]) - static_cast<double> (y[i]));
            largest = std::isfinite (difference) ? juce::jmax (largest, difference) : juce::jmax (largest, 1.0e9);
        }
    }
    return trelka::amplitudeToDb (largest);
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int first)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = juce::jmax (0, first); i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                return false;
    }
    return true;
}

double peakLevelDb (const juce::AudioBuffer<float>& buffer, int first, int end)
{
    auto peak = 0.0;
    const auto last = juce::jmin (end, buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = juce::jmax (0, first); i < last; ++i)
            if (std::isfinite (x[i]))
                peak = juce::jmax (peak, std::abs (static_cast<double> (x[i])));
    }
    return trelka::amplitudeToDb (peak);
}

bool holdsSignal (double outputPeakDb, double inputPeakDb)
{
    return outputPeakDb > trelka::noLevelDb + 1.0 && outputPeakDb > inputPeakDb - signalBelowInputDb;
}

int countDenormals (const juce::AudioBuffer<float>& buffer)
{
    auto count = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* x = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::fpclassify (x[i]) == FP_SUBNORMAL)
                ++count;
    }
    return count;
}

juce::String levelText (double db)
{
    return trelka::isNoLevel (db) ? juce::String ("silence") : juce::String (db, 1) + " dB";
}

juce::String differenceText (double db)
{
    return trelka::isNoLevel (db) ? juce::String ("the same, bit for bit") : "differ by " + levelText (db);
}

double secondDifference (const juce::AudioBuffer<float>& buffer, int channel, int n)
{
    const auto* x = buffer.getReadPointer (channel);
    return std::abs (static_cast<double> (x[n]) - 2.0 * static_cast<double> (x[n - 1]) + static_cast<double> (x[n - 2]));
}

double peakSecondDifference (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    auto peak = 0.0;
    const auto end = juce::jmin (to, buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = juce::jmax (2, from); n < end; ++n)
        {
            const auto value = secondDifference (buffer, c, n);
            if (value > peak) // false for NaN
                peak = value;
        }
    return peak;
}

double clickLevelDb (const juce::AudioBuffer<float>& buffer, int at, double sampleRate)
{
    const auto ms = static_cast<int> (0.001 * sampleRate);
    const auto click = peakSecondDifference (buffer, at - 1, at + 20 * ms);
    const auto before = peakSecondDifference (buffer, at - 60 * ms, at - 2);
    const auto after = peakSecondDifference (buffer, at + 40 * ms, at + 90 * ms);
    const auto ratio = click / juce::jmax (before, after, 1.0e-12);
    return trelka::amplitudeToDb (ratio);
}
} // namespace trelka::plugin
