/*
 * Applies a gain and, for the kind chosen at construction, a deliberate defect. The block and
 * denormal faults act in processBlock, and the bypass, random, offline and nan faults act per
 * sample in processSample. The latency fault is set up in the constructor, and the state fault
 * shows when the state is saved.
 */
#include "references/FaultReference.h"

#include <cmath>

namespace trelka
{
FaultReference::FaultReference (const juce::String& spec, const juce::String& kind)
    : ReferenceProcessor ("fault", "Reference Fault " + kind, spec),
      fault (faultNamed (kind))
{
    gainParameter = addReferenceParameter ("gain", "Gain", "dB", { -24.0f, 12.0f }, 0.0f);
    // The parameter exists for this kind alone. For the others the pointer stays null, and
    // processSample reads it only in the bypass case.
    if (fault == Fault::bypass)
        bypassParameter = addReferenceParameter ("bypass", "Bypass", {}, { 0.0f, 1.0f, 1.0f }, 0.0f);
    if (fault == Fault::latency)
        setLatencySamples (100); // reported only: the audio is not delayed
}

FaultReference::Fault FaultReference::faultNamed (const juce::String& kind)
{
    static const std::pair<const char*, Fault> names[] = {
        { "block", Fault::block },   { "denormal", Fault::denormal }, { "bypass", Fault::bypass },
        { "random", Fault::random }, { "offline", Fault::offline },   { "nan", Fault::nan },
        { "latency", Fault::latency }, { "state", Fault::state },
    };
    for (const auto& [name, namedFault] : names)
        if (kind == name)
            return namedFault;
    // The comparison is exact and case-sensitive, so "NaN" also ends up here.
    return Fault::none;
}

void FaultReference::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto channels = juce::jmin (buffer.getNumChannels(), 2);

    if (fault == Fault::denormal)
    {
        // A slow one-pole smoother in float that ignores the gain: its tail decays into
        // denormal numbers.
        for (int c = 0; c < channels; ++c)
        {
            // With silent input the state shrinks by 0.1% per sample, so from 1.0 it takes about
            // 87,000 samples to reach the denormal range.
            auto* samples = buffer.getWritePointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                samples[i] = smootherStates[c] = 0.001f * samples[i] + 0.999f * smootherStates[c];
        }
        return;
    }

    // The block fault's step is added after this call, so the gain does not scale it. 512 samples
    // get one step as a single block, but eight as blocks of 64.
    ReferenceProcessor::processBlock (buffer, midi);

    // A step at every block start: the output depends on the block size.
    if (fault == Fault::block && buffer.getNumSamples() > 0)
        for (int c = 0; c < channels; ++c)
            buffer.getWritePointer (c)[0] += 0.01f;
}

juce::AudioProcessorParameter* FaultReference::getBypassParameter() const
{
    return bypassParameter;
}

void FaultReference::getStateInformation (juce::MemoryBlock& destination)
{
    // The host receives an empty block, so the parameter values are lost on saving.
    if (fault == Fault::state)
        destination.reset();
    else
        ReferenceProcessor::getStateInformation (destination);
}

double FaultReference::processSample (int channel, double x)
{
    switch (fault)
    {
        // The gain parameter plays no part in this case.
        case Fault::bypass:
            // Bypassing jumps the level by 6 dB instead of fading.
            return bypassParameter->getPlainValue() > 0.5f ? x : 0.5 * x;
        case Fault::random:
            // The noise lies within ±0.0005, about -66 dB. The generator is seeded from the clock,
            // so two runs over the same input differ.
            return x * gain + (random.nextDouble() - 0.5) * 0.001;
        case Fault::offline:
            // An offline render comes out 6 dB lower than real-time playback.
            return isNonRealtime() ? 0.5 * (x * gain) : x * gain;
        case Fault::nan:
        {
            // Unity at DC; a NaN that enters the feedback never leaves it.
            auto& state = feedbackStates[channel];
            // For a constant input the state settles at twice x * gain, which the factor of 0.5
            // below brings back to unity.
            state = x * gain + 0.5 * state;
            return 0.5 * state;
        }
        case Fault::none:
        case Fault::block:
        case Fault::denormal:
        case Fault::latency:
        case Fault::state:
            break;
    }
    return x * gain;
}

void FaultReference::resetState()
{
    // Clearing the feedback is also what ends a NaN held there.
    for (int c = 0; c < 2; ++c)
    {
        feedbackStates[c] = 0.0;
        smootherStates[c] = 0.0f;
    }
}

void FaultReference::updateParameters()
{
    gain = std::pow (10.0, gainParameter->getPlainValue() / 20.0);
}
} // namespace trelka
