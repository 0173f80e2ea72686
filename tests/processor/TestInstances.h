#pragma once

#include "tests/InProcessPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace trelka::test
{
// A plug-in instance made inside the test: every channel it is given comes out as
// gain × input (delayed by the latency it reports) + offset × (channel + 1), so an output
// sample tells which channel it came from. It records what its host did to it.
class TestInstance final : public InProcessInstance
{
public:
    using Buses = BusesProperties; // open to the tests

    struct Options
    {
        BusesProperties buses = BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
        // Null: main input equal to main output, mono or stereo, every other bus any way.
        std::function<bool (const BusesLayout&)> supports;
        float gain = 1.0f;
        int latency = 0;
        float offset = 0.0f;
        bool ownEditor = false;
        bool hangs = false; // see hangEntered
        juce::String identifier = "test";
    };

    explicit TestInstance (Options options);
    ~TestInstance() override;

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return "Test " + options.identifier; }
    void prepareToPlay (double rate, int block) override;
    void releaseResources() override { prepared = false; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return options.ownEditor; }
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size) override;

    const Options options;
    float gain;
    bool prepared = false;
    int preparedBlock = 0;
    std::vector<int> blockSizes;       // every processBlock call's length
    juce::AudioBuffer<float> lastInput; // what the last processBlock call was given
    bool midiWasGiven = false;

    // An instance that hangs says so through hangEntered when it enters processBlock, then
    // stays inside until hangRelease is signalled (a test resets it), and from then on
    // processes as any other.
    static juce::WaitableEvent hangEntered, hangRelease;
    static std::atomic<int> alive; // instances made and not yet deleted

private:
    juce::AudioBuffer<float> delay;
    int delayPos = 0;
};

// The editor of a TestInstance with ownEditor set.
class TestEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor (juce::AudioProcessor& processor);
};

// Makes TestInstances from descriptions of the form "test:<gain>:<latency>" (":editor" added
// for one with its own editor, ":hang" for one that hangs); "test:fail" cannot be opened.
class TestFormat final : public InProcessFormat
{
public:
    TestFormat() : InProcessFormat ("Test", "test") {}

    static juce::PluginDescription describe (const juce::String& identifier);

    // Runs while each instance is being made: a stand-in for a host that acts meanwhile.
    std::function<void()> onCreate;


protected:
    void createPluginInstance (const juce::PluginDescription& description, double, int,
                               PluginCreationCallback callback) override;
};

// A buffer of the given channels, each channel filled by value (channel, sample).
juce::AudioBuffer<float> makeBuffer (int channels, int samples, const std::function<float (int, int)>& value);
} // namespace trelka::test
