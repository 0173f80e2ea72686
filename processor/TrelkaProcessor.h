#pragma once

#include "jobs/Inspector.h"
#include "jobs/LiveAnalyser.h"
#include "jobs/ProbeEngine.h"
#include "jobs/Twin.h"
#include "processor/LoadHistory.h"
#include "processor/PendingSlotLoad.h"
#include "processor/ProgramLoader.h"
#include "processor/SettingsHolder.h"
#include "hosting/DelayRing.h"
#include "hosting/HostedSlot.h"
#include "hosting/ProgramAudio.h"
#include "report/Reporter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace trelka::plugin
{
// The bench itself: the processor JUCE's standalone wrapper (or a host) runs. It owns the
// parameter trees and, as they are joined to it, the slots and the measurement workers.
class TrelkaProcessor final : public juce::AudioProcessor,
                              public juce::AsyncUpdater,
                              private juce::AudioProcessorValueTreeState::Listener
{
public:
    TrelkaProcessor();
    ~TrelkaProcessor() override;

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

    // Makes the editor for a processor. The program's entry point installs it before the first
    // processor exists, so that this library never includes the interface built on top of it.
    // Without one (a test that links no interface) createEditor returns null.
    using EditorFactory = std::function<juce::AudioProcessorEditor* (TrelkaProcessor&)>;
    static void setEditorFactory (EditorFactory factory);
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
    double getSampleRateOrDefault() const;

    // The processing load of the plug-in now in slot A per processed chunk, in percent of real
    // time, oldest first, at most LoadHistory::size values; the newest may be a few chunks old.
    // Empty once that plug-in is gone. Message thread.
    std::vector<float> getLoadHistory() const;

    // The processor's latency becomes the larger of the slots' latencies. Any thread; each
    // slot calls it when its plug-in or its latency changes.
    void updateLatency();

    // Prepares both slots at the processor's rate and block size. Message thread.
    void prepareSlots();

    // What loadSlot does with a plug-in that cannot be opened.
    enum LoadFailure
    {
        keepWhatWasLoaded = 0, // the user's choice failed: the slot goes on as it was
        keepAsMissing = 1      // a restore failed: the slot keeps the plug-in's description and state
    };

    // Loads a plug-in into slot 0 (A) or 1 (B); an index below 0 means A, above 1 means B. False,
    // with the reason in `error`, when it cannot be opened. Real plug-ins (not the built-in
    // references) enter the recent list. Message thread.
    bool loadSlot (int index, const juce::PluginDescription& description, const juce::MemoryBlock& state,
                   juce::String& error, int mode);
    void unloadSlot (int index);

    // The twins' private instances exist only between these two calls, that is while an
    // editor is open. Message thread.
    void openTwins();
    void closeTwins();
    void openTwin (int index);

    // What twinErrors says of a slot whose twin hung.
    static constexpr const char* twinHungText = "the plug-in hung during a measurement and was set aside";

    // Reads the program material, at most its first 60 seconds, at the processor's rate, and
    // waits for it. False, with the reason in `error`, when the file cannot be read or is empty;
    // the material loaded before then stays. Message thread.
    bool loadProgram (const juce::File& file, juce::String& error);
    // The same, read on the program loader's thread: returns at once with the request's number.
    // The material arrives with a later message; getProgramLoadEnd tells when and how the read
    // ended. Message thread.
    int startLoadingProgram (const juce::File& file);
    // Whether a read of program material is under way. Any thread.
    bool isLoadingProgram() const { return programLoader.isReading(); }
    // The last read startLoadingProgram asked for that has ended: its number (0 before the
    // first) and, when it failed, why. Message thread.
    struct ProgramLoadEnd
    {
        int request = 0;
        juce::String error;
    };
    ProgramLoadEnd getProgramLoadEnd() const { return programLoadEnd; }
    // The current program material; null when none. Any thread.
    std::shared_ptr<const ProgramAudio> getProgramAudio() const;
    // Reads the program file again, on the loader's thread, when a restore changed it or the
    // rate moved. Message thread.
    void refreshProgram();
    // Reads the measurement settings and hands them to both twins. Any thread that changes a
    // setting (the message thread, or the host's thread while a state is restored).
    void applySettings();

    // The parameter trees: "PARAMETERS", the host's, and "SETTINGS", the editor's choices.
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    juce::AudioProcessorValueTreeState& getSettingsTree() noexcept { return settingsHolder.settings; }
    // What the output carries (0 slot A, 1 slot B, 2 the dry input) and its level.
    juce::AudioParameterChoice& getListenParameter() const noexcept { return *listenParameter; }
    juce::AudioParameterFloat& getOutputParameter() const noexcept { return *outputParameter; }
    // The formats plug-ins are opened with: VST3 and the reference processors.
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }

    // The rate and block size prepareToPlay was given, 0 before the first call. Any thread.
    double getPreparedSampleRate() const noexcept { return sampleRate.load(); }
    int getPreparedBlockSize() const noexcept { return blockSize.load(); }
    // The block size once prepared; before that the block size every worker assumes.
    int getBlockSizeOrDefault() const;
    // Whether prepareToPlay came last (not releaseResources). Any thread.
    bool isPrepared() const noexcept { return prepared.load(); }
    // Whether a preparation waits for the message thread. Any thread.
    bool isPreparePending() const noexcept { return preparePending.load(); }
    // Counts every load, unload and preparation of a slot's plug-in and every change of its
    // latency; a view compares it with the count it last saw. Any thread.
    int getLayoutCount() const noexcept { return layoutCounter.load(); }

    // The editor's size index (0 to 2) and scale, kept for the next editor and saved. Any thread.
    int getEditorSizeIndex() const noexcept { return editorSizeIndex.load(); }
    float getEditorScale() const noexcept { return editorScale.load(); }
    void setEditorGeometry (int sizeIndex, float scale);

    // Slot 0 (A) or 1 (B); an index below 0 means A, above 1 means B. Message thread.
    const HostedSlot& getSlot (int index) const;
    // Why the slot's last plug-in was set aside, once; empty when it was not. Message thread.
    juce::String takeSlotNotice (int index);
    // Opens or closes the window of the slot's plug-in's editor. Message thread.
    void showSlotEditor (int index, bool show);

    // The twin following slot 0 (A) or 1 (B). Its getters may be called on any thread.
    const Twin& getTwin (int index) const;
    // Why the twin could not be opened, or that its plug-in hung; empty when it is fine.
    // Message thread.
    juce::String getTwinError (int index) const;
    // Whether the twins are open, that is an editor is. Message thread.
    bool areTwinsOpen() const noexcept { return twinsEnabled; }
    // The twin's next job measures with the long sweep. Any thread.
    void requestLongSweep (int index);

    // The curves the user holds, oldest first, at most six; the main view appends, trims and
    // clears them. Not saved, so they outlive the editor. Message thread.
    std::vector<std::shared_ptr<const Twin::Result>>& getHeldResults();

    // The inspector, whose results and progress any thread may read.
    const Inspector& getInspector() const noexcept { return inspector; }
    // Starts the checks (mode 0) or the load measurement (1) on slot A's plug-in, or the
    // analyser's verification (2), at the processor's rate and block size; false, with the
    // reason in `error`, when it cannot start. Message thread.
    bool startInspection (int mode, juce::String& error);

    // The report thread, whose report and progress any thread may read.
    const Reporter& getReporter() const noexcept { return reporter; }
    // Starts a full report of slot A and, when loaded, slot B with the program material, into a
    // dated folder under `folder`; false, with the reason in `error`, when it cannot start.
    // Message thread.
    bool startReport (const juce::File& folder, juce::String& error);

    // The live analyser, whose snapshots and state any thread may read.
    const LiveAnalyser& getLiveAnalyser() const noexcept { return liveAnalyser; }
    // The audio feeds the live analyser only while its tab is shown. Message thread.
    void setLiveAnalysisShown (bool shown);
    // The live analyser forgets its averages, loudness and peaks. Any thread.
    void resetLiveAnalysis();

    // The probe engine, whose outcome and progress any thread may read.
    const ProbeEngine& getProbeEngine() const noexcept { return probeEngine; }
    // Sends the probe sequence, or listens for it, from the next block; false, with the reason
    // in `error`, when the engine refuses. Message thread.
    bool playProbe (juce::String& error);
    bool listenForProbe (juce::String& error);
    // Decodes a rendered sequence from a file, or writes the sequence as a WAV file; false, with
    // the reason in `error`, when it cannot. Message thread.
    bool analyseProbeFile (const juce::File& file, juce::String& error);
    bool saveProbeSequence (const juce::File& file, juce::String& error);

    // Tests reach the workers and slots themselves through this, and nothing else does.
    friend struct TestAccess;

private:
    // The curves the user holds (see getHeldResults).
    std::vector<std::shared_ptr<const Twin::Result>> heldResults;
    std::atomic<int> editorSizeIndex { 1 };
    std::atomic<float> editorScale { 1.0f };
    std::atomic<int> layoutCounter { 0 };

    juce::AudioProcessorValueTreeState parameters;
    juce::AudioParameterBool* bypassParameter = nullptr;
    juce::AudioParameterChoice* listenParameter = nullptr;
    juce::AudioParameterFloat* outputParameter = nullptr;

    SettingsHolder settingsHolder;
    juce::AudioPluginFormatManager formatManager;
    std::array<std::unique_ptr<HostedSlot>, 2> slots; // A, B
    std::array<std::unique_ptr<Twin>, 2> twins;       // following A, B
    Inspector inspector; // after the slots and twins: stopped, its instances let go, before they go
    Reporter reporter;   // its copies are its own; a report goes on while the editor is closed
    LiveAnalyser liveAnalyser;
    ProbeEngine probeEngine;

    mutable juce::CriticalSection programLock;
    std::shared_ptr<const ProgramAudio> programAudio;
    juce::File programFile;
    int nextProgramId = 0;
    std::atomic<bool> programDirty { false };

    LoadHistory loadHistory; // slot A's, written by the audio thread

    bool twinsEnabled = false;
    // Why twin A or B could not be opened, or that its plug-in hung during a measurement.
    std::array<juce::String, 2> twinErrors;
    // The serial of the slot instance whose twin hung, per slot: no twin is opened for it again.
    std::array<juce::uint32, 2> twinHungFor {};

    // The audio path's own buffers: only prepareToPlay and processBlock touch them.
    DelayRing dryRing;
    std::array<DelayRing, 2> slotRings;
    std::array<juce::AudioBuffer<float>, 3> scratch; // A, B, Dry
    std::array<juce::SmoothedValue<float>, 3> listenGains; // A, B, Dry
    juce::MidiBuffer slotBMidi;
    juce::SmoothedValue<float> outputGain;

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<bool> prepared { false };
    std::atomic<double> tailSeconds { 0.0 };
    juce::CriticalSection pendingLock;
    std::array<PendingSlotLoad, 2> pendingLoads;
    std::atomic<bool> preparePending { false };

    void handleAsyncUpdate() override;
    // Makes the material current with the next id and hands it to both twins. Message thread.
    void publishProgram (std::shared_ptr<ProgramAudio> program);
    // Takes in a read the loader finished. Message thread.
    void collectProgram();
    // Message thread: twin 0 (A) or 1 (B) gave up on a job stuck in its plug-in.
    void twinHung (int index);
    void carryOutPendingLoad (int index);
    bool getSlotToSave (int index, juce::PluginDescription& description, juce::MemoryBlock& state);
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    int listenTarget() const;
    juce::int64 hostTime();
    float outputLevel() const;
    void runSlot (int index, const juce::AudioBuffer<float>& chunk, const juce::AudioBuffer<float>& dry,
                  juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, int latency);

    std::uint64_t lastLoadGeneration = 0; // guarded by pendingLock

    // Message thread: which reads of the loader were asked by refreshProgram (whose failure
    // drops the material) and by startLoadingProgram (whose failure keeps it).
    int refreshRequest = 0;
    int userRequest = 0;
    ProgramLoadEnd programLoadEnd;
    // Last: destroyed first, it stops its thread before anything a finished read reaches.
    ProgramLoader programLoader { [this] { triggerAsyncUpdate(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrelkaProcessor)
};
} // namespace trelka::plugin
