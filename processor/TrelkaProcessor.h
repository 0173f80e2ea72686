#pragma once

#include "processor/SettingsHolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace trelka::plugin
{
// The bench itself: the processor JUCE's standalone wrapper (or a host) runs. It owns the
// parameter trees and, as they are joined to it, the slots and the measurement workers.
class TrelkaProcessor final : public juce::AudioProcessor
{
public:
    TrelkaProcessor();

    const juce::String getName() const override { return "Corvane Trelka"; }
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return tailSeconds.load(); }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The device's rate once prepared; before that the rate every worker assumes.
    double getSampleRateOrDefault() const { return sampleRate > 0.0 ? sampleRate : 48000.0; }

    std::atomic<int> editorSizeIndex { 1 };
    std::atomic<float> editorScale { 1.0f };
    std::atomic<int> layoutCounter { 0 };

    juce::AudioProcessorValueTreeState parameters;
    juce::AudioParameterBool* bypassParameter = nullptr;
    juce::AudioParameterChoice* listenParameter = nullptr;
    juce::AudioParameterFloat* outputParameter = nullptr;

    SettingsHolder settingsHolder;
    juce::AudioPluginFormatManager formatManager;

    double sampleRate = 0.0;
    int blockSize = 0;
    std::atomic<bool> prepared { false };
    std::atomic<double> tailSeconds { 0.0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrelkaProcessor)
};
} // namespace trelka::plugin
