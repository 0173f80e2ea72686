#pragma once

#include "engine/SampleRates.h"
#include "references/ReferenceParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka
{
// A built-in processor whose response is known exactly. It is a plug-in instance like any
// hosted VST3, so the slots, twins and jobs host it the same way. Subclasses work one sample
// at a time in double precision on the first two channels; any further channel passes as it is.
class ReferenceProcessor : public juce::AudioPluginInstance
{
public:
    ReferenceProcessor (const juce::String& kind, const juce::String& displayName, const juce::String& spec);

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    // The longest delay line a reference holds: over 10 s at 192 kHz. Sample counts come from
    // saved states and recent lists, so they are limited before anything is allocated.
    static constexpr int maxDelaySamples = 1 << 21;

    const juce::String& getKind() const { return processorKind; }
    const juce::String& getSpec() const { return processorSpec; }

    // What the spec asked for outside the processor's ranges, and what it runs at instead, a
    // line each: "Gain -120 dB is out of range: clamped to -60 dB". Empty when nothing was.
    const juce::StringArray& getClampNotes() const { return clampNotes; }

protected:
    // One sample of channel 0 or 1.
    virtual double processSample (int channel, double x) = 0;
    // Clears delay lines and filter states.
    virtual void resetState() {}
    // Sets up whatever depends on the sample rate.
    virtual void prepareState (double /*newSampleRate*/, int /*maximumBlockSize*/) {}
    // Reads the parameters once per block and refreshes what is computed from them.
    virtual void updateParameters() {}

    // Tells that the spec asked for `asked` (in the unit, "" for none) of what it names, and the
    // processor runs at `used`.
    void noteClamped (const juce::String& what, double asked, double used, const juce::String& unit);

    // Adds a parameter the processor owns and returns it for reading; a plain default outside
    // the range is clamped into it, and told (noteClamped).
    ReferenceParameter* addReferenceParameter (const juce::String& id, const juce::String& name,
                                               const juce::String& label,
                                               juce::NormalisableRange<float> range, float plainDefault);

    double sampleRate = defaultSampleRate;

private:
    const juce::String processorKind;
    const juce::String displayName;
    const juce::String processorSpec;
    juce::StringArray clampNotes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceProcessor)
};
} // namespace trelka
