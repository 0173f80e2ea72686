#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace trelka
{
// A reference's parameter: a float range with a plain default, stored normalised. Its value
// is one atomic float, so any thread may set it while the processor reads it once per block.
class ReferenceParameter final : public juce::HostedAudioProcessorParameter
{
public:
    ReferenceParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                        juce::NormalisableRange<float> range, float plainDefault);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getParameterID() const override;

    // The current value in the parameter's own units.
    float getPlainValue() const;

private:
    const juce::String id;
    const juce::String name;
    const juce::String label;
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    std::atomic<float> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceParameter)
};
} // namespace trelka
