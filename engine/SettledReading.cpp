#include "engine/SettledReading.h"

#include <algorithm>
#include <cmath>

namespace trelka
{
namespace
{
// A ring three times as short as the settle asked has fallen 180 dB by its end: under the float
// noise of any reading, even for a tail as loud as its input.
constexpr double ringOutsThatSettle = 3.0;

// Under this (dB re the tones) two figures agree whatever they read: a 32-bit float path reads
// -140 to -150 dB, and a figure summed over a few bins wanders there by several dB from one block
// to the next, whatever the settle.
constexpr double agreeUnderDb = -125.0;

int wholeQuanta (double samples, int quantum)
{
    return static_cast<int> (std::ceil (std::round (samples) / quantum)) * quantum;
}
} // namespace

SettleSteps settleSteps (double sampleRate, double ownSeconds, double ringOutSeconds, int quantum)
{
    quantum = std::max (1, quantum);
    SettleSteps steps;
    steps.first = wholeQuanta (sampleRate * std::max (ownSeconds, ringOutSeconds), quantum);
    steps.last = steps.first;
    if (! (ringOutSeconds > 0.0) || ownSeconds >= ringOutsThatSettle * ringOutSeconds)
        return steps;

    steps.compare = true;
    steps.step = std::max (quantum, wholeQuanta (sampleRate * ringOutSeconds, quantum));
    const auto bound = static_cast<int> (std::round (sampleRate * longestSettleSeconds));
    // Two readings at least, whatever the bound: one alone says nothing of whether it holds.
    steps.last = steps.first + std::max (1, (bound - steps.first) / steps.step) * steps.step;
    return steps;
}

bool figuresAgree (const std::vector<double>& earlier, const std::vector<double>& later)
{
    if (earlier.size() != later.size())
        return false;
    for (size_t i = 0; i < earlier.size(); ++i)
    {
        const auto a = earlier[i], b = later[i];
        if (std::isnan (a) || std::isnan (b))
        {
            if (std::isnan (a) != std::isnan (b))
                return false;
            continue;
        }
        if (! (a <= agreeUnderDb && b <= agreeUnderDb) && std::abs (a - b) > settledWithinDb)
            return false;
    }
    return true;
}
juce::AudioBuffer<float> followedBy (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second)
{
    const auto channels = std::min (first.getNumChannels(), second.getNumChannels());
    const auto a = first.getNumSamples(), b = second.getNumSamples();
    juce::AudioBuffer<float> joined (channels, a + b);
    for (int c = 0; c < channels; ++c)
    {
        joined.copyFrom (c, 0, first, c, 0, a);
        joined.copyFrom (c, a, second, c, 0, b);
    }
    return joined;
}
} // namespace trelka
