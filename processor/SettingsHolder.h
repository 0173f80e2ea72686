#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::plugin
{
// A private processor that only holds the SETTINGS tree. The editor's choices need a tree of
// their own so that they never show up as host-visible parameters.
class SettingsHolder final : public juce::AudioProcessor
{
public:
    SettingsHolder();

    const juce::String getName() const override { return "Trelka settings"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    juce::AudioProcessorValueTreeState settings;
};
} // namespace trelka::plugin
