#pragma once

#include "hosting/BusLayoutChoice.h"
#include "hosting/HostedWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace trelka::plugin
{
/*  Slot A or slot B: the one plug-in instance the audio runs through. The message thread loads,
    prepares and releases it; the audio thread processes it. A copy of its description and state
    is kept for saving, also for a plug-in that could not be opened (then the slot is "missing").

    How the two threads share the instance. The audio thread never waits, and the message thread
    never waits without bound, whatever the plug-in does:
    - The audio thread reaches the instance only through what the slot offers: a record of the
      instance with the layout, the work buffer and the largest block it is processed with. For a
      block it marks the record as entered, looks again that it is still offered, processes, and
      clears the mark. With nothing offered, process() returns false at once and the processor
      plays the aligned dry signal for the slot.
    - The message thread withdraws the offer before it swaps, prepares or releases the instance
      (a Held), waits until the audio thread has left the record, at most leaveTimeoutMs, and
      offers it again once the instance is prepared.
    - An audio thread that does not leave in that time is stuck inside the plug-in. The instance
      and its record are then set aside: never released, never deleted, so that the audio thread
      finds them intact should it ever come back, and never offered again. An unload, or a load
      of another plug-in, goes on without them. A preparation or a release cannot be done on an
      instance the audio thread is inside: the slot then keeps the plug-in as missing, its stored
      description and state saved as before, with the reason as its error. Either way takeNotice
      tells the user which plug-in was set aside.
*/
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

    // Audio thread: the serial of the instance the last successful process() ran.
    juce::uint32 lastProcessedSerial() const noexcept { return processedSerial; }

    // Message thread: the serial of the instance loaded now, 0 when the slot has none. Every
    // instance the slot loads gets a serial of its own.
    juce::uint32 getSerial() const noexcept;

    // Message thread: keeps the audio thread out of the slot's instance while it lives, after
    // waiting up to leaveTimeoutMs for it to leave the block it is in; when it ends, the instance
    // is offered again if it is prepared. left() is false when the audio thread did not leave:
    // it is stuck inside the plug-in.
    class Held
    {
    public:
        explicit Held (HostedSlot& slotToHold);
        ~Held();
        bool left() const noexcept { return hasLeft; }

    private:
        HostedSlot& slot;
        bool hasLeft;
        JUCE_DECLARE_NON_COPYABLE (Held)
    };

    juce::MemoryBlock saveState();
    void setMissing (const juce::PluginDescription& desc, const juce::MemoryBlock& state, const juce::String& errorText);
    bool getStoredState (juce::PluginDescription& desc, juce::MemoryBlock& state) const;
    juce::String getName() const;
    void showEditor (bool show);

    // Message thread: what to tell the user about the last plug-in set aside because the audio
    // thread stayed inside it ("<name> hung while playing and was set aside"), once; then empty.
    juce::String takeNotice();

    // Message thread: the name of the plug-in the audio thread has now been inside for longer
    // than leaveTimeoutMs, whether or not it was set aside since; empty once it has come back,
    // and while it has never stayed that long. The device's callback is the audio thread: while
    // it stays, no audio plays at all.
    juce::String stuckInAudioThread() const;

    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float) override;

    // Any thread: whether a change of the processor's parameter `index` changes a setting. A
    // parameter that is not automatable (a meter, say) is no setting.
    static bool changesASetting (juce::AudioProcessor* processor, int index);

    // Any thread: how many times the loaded plug-in said its settings changed (an automatable
    // parameter, a program, its other state). Results made on copies are tied to this count.
    int getSettingsChanges() const noexcept { return settingsChanges.load(); }

    // The largest block ever handed to an instance is never below this.
    static constexpr int minimumChunk = 32;
    // How long the message thread waits for the audio thread to leave the instance.
    static constexpr int leaveTimeoutMs = 2000;

    // Tests reach what the slot keeps through this, and nothing else does.
    friend struct TestAccess;

    // Message thread: what is loaded now. The instance is the slot's own, null while the slot is
    // empty or its plug-in is missing; the description is the loaded plug-in's, empty then.
    juce::AudioPluginInstance* getInstance() const noexcept { return instance.get(); }
    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const trelka::BusLayoutChoice& getLayout() const noexcept { return layout; }
    // Whether what is loaded is an instrument: it says so, or it takes no audio in. Without notes
    // it plays nothing.
    bool isInstrument() const noexcept { return isLoaded() && (description.isInstrument || layout.mainInputs == 0); }
    // The largest block the instance is handed at once. Message thread.
    int getMaxChunk() const noexcept { return maxChunk; }
    // Any thread.
    bool isPrepared() const noexcept { return prepared.load(); }
    int getLatency() const noexcept { return latency.load(); }

    // Message thread: whether the loaded instance was given a saved state when it was loaded (a
    // restored session), rather than starting from its own defaults.
    bool wasRestored() const noexcept { return restored; }

    // Message thread: the slot keeps the description and state of a plug-in that could not be
    // opened (or was set aside), and why.
    bool isMissing() const;
    juce::String getError() const;

    // Message thread: the window of the plug-in's editor, null while it is closed.
    HostedWindow* getEditorWindow() const noexcept { return window.get(); }

private:
    struct Playback;

    void sizeScratch (int block);
    void offer();
    bool waitUntilLeft() const;
    void setAside (bool keepAsMissing);
    // Runs work on the held, unprepared instance; sets it aside instead when the audio thread
    // does not leave it. Nothing when the slot is empty.
    void workOnHeldInstance (const std::function<void()>& work);

    std::function<void()> onChange;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    trelka::BusLayoutChoice layout;
    std::atomic<bool> prepared { false };
    std::atomic<int> latency { 0 };
    std::atomic<int> settingsChanges { 0 };
    int maxChunk = 512;
    bool restored = false;
    juce::CriticalSection storedLock; // guards what is kept for saving, and missing, error
    juce::PluginDescription storedDescription;
    juce::MemoryBlock storedState;
    bool missing = false;
    juce::String error;
    std::unique_ptr<HostedWindow> window;

    std::unique_ptr<Playback> playback;           // the loaded instance's record; message thread
    std::atomic<Playback*> offered { nullptr };   // what the audio thread may enter
    std::atomic<Playback*> entered { nullptr };   // what the audio thread is inside
    std::atomic<juce::uint32> enteredAt { 0 };    // when it went in, in milliseconds
    juce::uint32 processedSerial = 0;             // audio thread only
    juce::uint32 serialsGiven = 0;                // message thread only
    juce::String setAsideName;                    // message thread only

    JUCE_DECLARE_WEAK_REFERENCEABLE (HostedSlot)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedSlot)
};
} // namespace trelka::plugin
