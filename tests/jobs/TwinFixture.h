#pragma once

#include "tests/InProcessPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace trelka::test
{
// Lets a test hold a fixture instance inside processBlock and let it go again.
struct Gate
{
    std::atomic<bool> closed { false };
    juce::WaitableEvent entered;
    juce::WaitableEvent opened { true };
    // While set, processBlock throws std::runtime_error ("the fixture broke").
    std::atomic<bool> throws { false };
};

// A gain of 0 to 2 whose normalised value is half of it. While its gate is closed, setValue
// hangs, as a plug-in's parameter call may; it takes the value once the gate opens.
class GatedGain final : public juce::AudioProcessorParameterWithID
{
public:
    GatedGain (const juce::String& id, const juce::String& name, float gain, std::shared_ptr<Gate> gateToUse);

    float get() const { return 2.0f * value.load(); }
    GatedGain& operator= (float gain);

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    float getValueForText (const juce::String& text) const override { return text.getFloatValue() / 2.0f; }

private:
    std::atomic<float> value;
    const float defaultValue;
    const std::shared_ptr<Gate> gate;
};

// An in-process plug-in for the twin's tests. Output channel 0 is input channel 0 times "left",
// channel 1 input channel 1 times "right" (both automatable); "mode" is not automatable and does
// nothing; "program" lives in the state only. It counts the states it is given and, while its
// gate is closed, hangs inside processBlock; while its gate throws, processBlock throws. While
// its parameter gate is closed, setting "left" or "right" hangs.
class FixtureInstance final : public InProcessInstance
{
public:
    FixtureInstance (float left, float right, std::shared_ptr<Gate> gateToUse, std::shared_ptr<Gate> parameterGate);

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return "Fixture"; }
    void prepareToPlay (double, int block) override { preparedBlock = block; }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;

    GatedGain* left = nullptr;
    GatedGain* right = nullptr;
    juce::AudioParameterFloat* mode = nullptr;
    std::atomic<int> program { 0 };
    std::atomic<int> statesGiven { 0 };
    std::atomic<int> preparedBlock { 0 };
    std::atomic<int> longestBlock { 0 };
    const std::shared_ptr<Gate> gate;
};

// Makes FixtureInstances from identifiers "fixture:<left>:<right>"; "fixture:fail" cannot be
// opened, and "fixture:mute" cannot be opened either but gives no reason. Every instance it made stays listed (the twin's is the last one).
class FixtureFormat final : public InProcessFormat
{
public:
    FixtureFormat() : InProcessFormat ("Fixture", "fixture") {}

    static juce::PluginDescription describe (const juce::String& identifier);

    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    const std::shared_ptr<Gate> parameterGate = std::make_shared<Gate>();
    std::vector<FixtureInstance*> made;
    // When not empty, every instance is asked for as this identifier instead of the description's
    // own: a slot's plug-in whose second instance fails.
    juce::String openAs;

protected:
    void createPluginInstance (const juce::PluginDescription& description, double, int,
                               PluginCreationCallback callback) override;
};
} // namespace trelka::test
