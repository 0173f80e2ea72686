#pragma once

#include "engine/Device.h"
#include "engine/Levels.h"
#include "engine/QuietWatch.h"
#include "jobs/PluginCallWatch.h"
#include "jobs/PluginMemory.h"
#include "hosting/BusLayoutChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

namespace trelka::plugin
{
// The Device over a hosted plug-in instance that its caller owns and has prepared: renders block
// by block, asking its job before each block. Blocks are never below HostedSlot::minimumChunk
// samples, so the caller prepares the instance at max(minimumChunk, block) too.
//
// Every render starts from the plug-in at rest (renderOn alone carries the last one on): its state
// cleared (reset) and then silence played until nothing of an earlier render comes out any more,
// and at least as long as a state that silence does not show takes to recover. A render of silence
// (what the plug-in makes of itself) waits until nothing of the earlier one is left to read at all.
// The first render (or the first question about its ring-out or arrival) also plays a burst of
// noise and listens to how late the plug-in answers and how long it rings, which the engine's
// measurements settle for, and finds that recovery.
class InstanceDevice final : public trelka::Device
{
public:
    InstanceDevice (juce::AudioPluginInstance& instanceToRender,
                    const trelka::BusLayoutChoice& chosenLayout,
                    double rateToUse,
                    int blockToUse);

    double sampleRate() const override { return rate; }
    int blockSize() const override { return block; }
    int latencySamples() const override { return instance->getLatencySamples(); }
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int extraTail) override;
    bool rendersOn() override;
    juce::AudioBuffer<float> renderOn (const juce::AudioBuffer<float>& input) override;
    double ringOutSeconds() override;
    double arrivalSeconds() override;
    void readingStillChanging (double settledSeconds) override;
    bool movesOverTime() override;

    // What the renders so far found out about the plug-in's memory.
    const PluginMemory& memory() const { return found; }

    // Set, like `job`, by the owner that watches for a plug-in that does not come back; null
    // watches nothing.
    PluginCallWatch* watch = nullptr;

    // The highest peaks of everything rendered so far: what went in and what the plug-in gave
    // back, in dB; -300 before anything was.
    double inputPeakDb() const { return inputPeak; }
    double outputPeakDb() const { return outputPeak; }

private:
    // The input (its peak playedDb) and extraTail samples of silence through the plug-in as it
    // stands.
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& input, int extraTail, double playedDb);
    void learnMemory();
    void listenToBurst();
    void learnRelease();
    void bringToRest (bool toOwnFloor = false);
    // Until the rule decides; where given, the first sample of a late answer goes to firstSample.
    trelka::QuietWatch listen (const trelka::QuietRule& rule, int* firstSample = nullptr);
    float playNoise (double peakDb, int length);
    float playSilence (int length); // returns the peak of what came out
    std::pair<std::array<double, 2>, int> probe (double levelDb);
    void process (juce::AudioBuffer<float>& chunk);
    int holdSamples() const;

    juce::AudioPluginInstance* instance;
    trelka::BusLayoutChoice layout;
    double rate;
    int block;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    double inputPeak = trelka::noLevelDb, outputPeak = trelka::noLevelDb;

    bool learned = false;
    double drivenAtDb = 0.0; // the peak it was last played, dBFS; before the first render unknown, so full scale
    double reportedTail = 0.0; // the tail the plug-in reported at the last rest, s
    PluginMemory found;
};
} // namespace trelka::plugin
