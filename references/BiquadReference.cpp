/*
 * Runs one biquad per channel as a bell or a low-pass. updateParameters turns the parameter values
 * into one coefficient set for both channels, and processSample applies it to the channel's own
 * state. A parameter change leaves those states untouched.
 */
#include "references/BiquadReference.h"

#include "references/BiquadDesign.h"

#include <cmath>

namespace trelka
{
namespace
{
// Puts 1000 Hz at mid-travel of the 20 Hz to 20 kHz range.
float frequencySkew()
{
    // The range raises the proportion to this power: 980 / 19980 is 0.049, and a skew of about
    // 0.23 lifts it to 0.5.
    return std::log (0.5f) / std::log (980.0f / 19980.0f);
}
} // namespace

BiquadReference::BiquadReference (const juce::String& spec, int filterType, double frequency, double q, double gainDb)
    : ReferenceProcessor (filterType == bell ? "peak" : "lowpass",
                          filterType == bell ? "Reference Bell" : "Reference Low-pass",
                          spec),
      type (filterType)
{
    frequencyParameter = addReferenceParameter ("freq", "Frequency", "Hz", { 20.0f, 20000.0f, 0.0f, frequencySkew() },
                                                static_cast<float> (frequency));
    qParameter = addReferenceParameter ("q", "Q", {}, { 0.1f, 10.0f, 0.0f, 0.5f }, static_cast<float> (q));
    if (type == bell)
        gainParameter = addReferenceParameter ("gain", "Gain", "dB", { -24.0f, 24.0f }, static_cast<float> (gainDb));
}

double BiquadReference::processSample (int channel, double x)
{
    return states[channel].process (coefficients, x);
}

void BiquadReference::resetState()
{
    for (auto& state : states)
        state.clear();
}

void BiquadReference::prepareState (double, int)
{
    // Zero lies below the frequency and q ranges, so the comparison in updateParameters fails and
    // the coefficients are computed afresh. A new sample rate needs this even when no parameter
    // has moved, because the rate is not part of that comparison.
    lastFrequency = lastQ = lastGain = 0.0f;
    updateParameters();
}

void BiquadReference::updateParameters()
{
    const auto frequency = frequencyParameter->getPlainValue();
    const auto q = qParameter->getPlainValue();
    const auto gain = gainParameter != nullptr ? gainParameter->getPlainValue() : 0.0f;

    if (frequency == lastFrequency && q == lastQ && gain == lastGain)
        return;

    lastFrequency = frequency;
    lastQ = q;
    lastGain = gain;
    coefficients = type == bell ? makePeakFilter (sampleRate, frequency, q, gain)
                                : makeLowPassFilter (sampleRate, frequency, q);
}
} // namespace trelka
