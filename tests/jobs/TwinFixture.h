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

// An in-process plug-in for the twin's tests. Output channel 0 is input channel 0 times "left",
// channel 1 input channel 1 times "right" (both automatable); "mode" is not automatable and does
// nothing; "program" lives in the state only. It counts the states it is given and, while its
// gate is closed, hangs inside processBlock; while its gate throws, processBlock throws.
class FixtureInstance final : public InProcessInstance
{
public:
    FixtureInstance (float left, float right, std::shared_ptr<Gate> gateToUse);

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

    juce::AudioParameterFloat* left = nullptr;
    juce::AudioParameterFloat* right = nullptr;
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
    std::vector<FixtureInstance*> made;

protected:
    void createPluginInstance (const juce::PluginDescription& description, double, int,
                               PluginCreationCallback callback) override;
};
} // namespace trelka::test
