#pragma once

#include "processor/hosting/BusLayoutChoice.h"
#include "processor/hosting/HostedWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace trelka::plugin
{
// Slot A or slot B: the one plug-in instance the audio runs through. The message thread loads,
// prepares and releases it; the audio thread processes it without ever waiting, skipping it
// for a block whenever the message thread holds it. A copy of its description and state is
// kept for saving, also for a plug-in that could not be opened (then the slot is "missing").
class HostedSlot final : public juce::AudioProcessorListener
{
public:
    explicit HostedSlot (std::function<void()> onChangeFunction);
    ~HostedSlot() override;

    // Message thread. On failure the slot keeps what it had and `error` says why.
    bool load (juce::AudioPluginFormatManager& formats,
               const juce::PluginDescription& desc,
               const juce::MemoryBlock& state,
               double rate,
               int block,
               bool prepare,
               juce::String& error);
    void unload();
    void prepare (double rate, int block);
    void release();

    // Audio thread: false, at once, when the slot is empty, unprepared or held elsewhere.
    bool process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    juce::MemoryBlock saveState();
    void setMissing (const juce::PluginDescription& desc, const juce::MemoryBlock& state, const juce::String& errorText);
    bool getStoredState (juce::PluginDescription& desc, juce::MemoryBlock& state) const;
    juce::String getName() const;
    void showEditor (bool show);

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    // The largest block ever handed to an instance is never below this.
    static constexpr int minimumChunk = 32;

    std::function<void()> onChange;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    trelka::BusLayoutChoice layout;
    juce::AudioBuffer<float> scratch;
    juce::SpinLock lock;
    std::atomic<bool> prepared { false };
    std::atomic<int> latency { 0 };
    int maxChunk = 512;
    juce::CriticalSection storedLock;
    juce::PluginDescription storedDescription;
    juce::MemoryBlock storedState;
    bool missing = false;
    juce::String error;
    std::unique_ptr<HostedWindow> window;

private:
    void sizeScratch (int block);

    JUCE_DECLARE_WEAK_REFERENCEABLE (HostedSlot)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedSlot)
};
} // namespace trelka::plugin
