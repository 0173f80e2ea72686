#pragma once

#include "references/ReferenceProcessor.h"

namespace trelka
{
// A gain that carries one known fault, so that each automatic check can be seen to fail.
// A fault kind that names none of the faults (the empty one included) is a plain gain.
class FaultReference final : public ReferenceProcessor
{
public:
    FaultReference (const juce::String& spec, const juce::String& faultKind);

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ReferenceProcessor::processBlock;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    void getStateInformation (juce::MemoryBlock& destination) override;

protected:
    double processSample (int channel, double x) override;
    void resetState() override;
    void updateParameters() override;

private:
    enum class Fault
    {
        none,
        block,
        denormal,
        bypass,
        random,
        offline,
        nan,
        latency,
        state
    };

    static Fault faultNamed (const juce::String& faultKind);

    const Fault fault;
    ReferenceParameter* gainParameter = nullptr;
    ReferenceParameter* bypassParameter = nullptr;
    double gain = 1.0;
    double feedbackStates[2] = { 0.0, 0.0 };
    float smootherStates[2] = { 0.0f, 0.0f };
    juce::Random random { juce::Time::getHighResolutionTicks() };
};
} // namespace trelka
