#pragma once

#include "tests/InProcessPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace trelka::test
{
// Plug-ins that misbehave on purpose, made by InspectedFormat from "inspected:<kind>":
// "spin" spends half of every block's real-time duration, busy; "hang" stops inside its first
// block until `release` is signalled; "counter" saves a state that counts every save of any instance, like a time stamp; "many" has
// 30 automatable parameters and one that is not, none of which changes the sound; "wire" passes
// audio through; "blocky<dB>" (say "blocky-120") adds that level to the first sample of every block,
// so its output depends on the block size by exactly that much; "leftover" passes audio through
// plus a state it never initialises: at its first preparation it takes the last non-zero sample
// any "leftover" put out, and adds it fading by 0.999 a sample. Every one counts itself.
class InspectedInstance final : public InProcessInstance
{
public:
    explicit InspectedInstance (juce::String kindToUse);
    ~InspectedInstance() override;

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return "Inspected " + kind; }
    void prepareToPlay (double rate, int block) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioPluginInstance::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void*, int) override {}

    static std::atomic<int> alive;   // instances not deleted
    static std::atomic<int> hanging; // instances stopped inside a block now
    static std::atomic<int> saves;
    static juce::WaitableEvent release;
    static std::atomic<float> leftBehind; // "leftover": the last non-zero sample any put out

    const juce::String kind;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    std::atomic<int> blocks { 0 };
    double residue = 0.0;
    bool residueTaken = false;
    // Per preparation, how long each block took from its start to its end, seconds, as the
    // plug-in itself saw it, and when each began, seconds of the steady clock ("spin" only).
    std::vector<std::vector<double>> blockSeconds, blockStarts;
};

// Makes InspectedInstances; after `allowed` of them (counting down) it refuses, with `refusal` as
// its message (empty: none).
class InspectedFormat final : public InProcessFormat
{
public:
    InspectedFormat() : InProcessFormat ("Inspected", "inspected") {}

    static juce::PluginDescription describe (const juce::String& kind);


    int allowed = 1000;
    juce::String refusal;
    InspectedInstance* last = nullptr; // the instance made last

protected:
    void createPluginInstance (const juce::PluginDescription& description, double, int,
                               PluginCreationCallback callback) override;
};
} // namespace trelka::test
