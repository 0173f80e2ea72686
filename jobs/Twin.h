#pragma once

#include "engine/Aliasing.h"
#include "engine/AttackRelease.h"
#include "engine/Decay.h"
#include "engine/FrequencyResponse.h"
#include "engine/Intermodulation.h"
#include "engine/JobControl.h"
#include "engine/Levels.h"
#include "engine/Multitone.h"
#include "engine/Noise.h"
#include "engine/ProgramAnalysis.h"
#include "engine/Scope.h"
#include "engine/SineAnalysis.h"
#include "engine/StaticCurve.h"
#include "engine/ThdSweep.h"
#include "jobs/WorkerThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace trelka::plugin
{
class HostedSlot;
struct ProgramAudio;

// What a twin renders; the processor picks it from the tab and its view.
enum class MeasurementKind
{
    response = 0,
    harmonics,
    sineSpectrum,
    thdAgainstLevel,
    thdAgainstFrequency,
    responseAtLevels,
    staticCurve,
    attackRelease,
    scope,
    decay,
    noise,
    aliasingSpectrogram,
    aliasingWorstLines,
    imdSmpte,
    imdCcif,
    imdDfd,
    multitone,
    program
};

/*  A second, private instance of the plug-in in slot A or B, on which every measurement of the
    current tab is rendered offline, so the instance the audio plays is never driven with test
    signals. It follows the slot's instance: changed parameter values are copied before each job,
    and the whole state 250 ms after a gesture ends or when the plug-in reports a state change,
    whenever the state's bytes changed and the twin, its values followed, does not save them
    already. Where it holds the slot's settings by its values alone when opened, its first job
    gives it the state and hears whether that changes what it plays; its results say so when it
    does (see RestoreCheck).

    What its jobs touch lives in shared heap objects (see WorkerThread): the core (settings,
    results, the twin instance) for the twin's whole life, and a lane for each thread (what one
    thread's jobs keep between them). A job may hang inside the plug-in: once it has stayed
    inside one call into the plug-in for the close time-out, or a close has waited that long for
    it, the twin sets the instance aside (abandoned, never released or deleted) and gives the
    thread up with its lane; a fresh thread serves the next plug-in, no later close waits for
    the stuck job, and onHang tells the owner. A destructor that cannot stop its thread abandons
    the lane and the core, so a job stuck inside the plug-in never finds a deleted object. The
    listener callbacks may come from any thread, including the plug-in's own: they touch only
    atomics.

    The slot's instance is not the twin's: the slot deletes it as soon as close() returns, even
    when close() gave up on a stuck job. So a job reads the slot's instance (its parameter
    values) only while it takes its setup under the pause lock, which close() takes before it
    returns; from then on it touches only the twin instance, which an abandoned job keeps.
*/
class Twin final : public trelka::JobControl, public juce::AudioProcessorListener, private juce::Timer
{
public:
    struct Settings
    {
        MeasurementKind kind = MeasurementKind::response;
        float levelDb = -18.0f;
        float frequencyHz = static_cast<float> (trelka::testSineHz);
        int channel = 0; // 0 left, 1 right, 2 mid, 3 side

        // Floats compare as floats, so a NaN always counts as a change.
        bool operator== (const Settings& other) const noexcept
        {
            return kind == other.kind && channel == other.channel && levelDb == other.levelDb
                && frequencyHz == other.frequencyHz;
        }
    };

    // Published behind a shared pointer and never changed afterwards; only the fields of the
    // kind rendered are filled.
    struct Result
    {
        trelka::FrequencyResponse response;
        trelka::SineAnalysis sine;
        trelka::ThdSweep thd;
        std::vector<trelka::FrequencyResponse> levelResponses;
        std::vector<double> levelsDb;
        trelka::StaticCurve staticCurve;
        trelka::CompressionFit compression;
        trelka::AttackRelease attackRelease;
        trelka::Scope scope;
        trelka::Decay decay;
        trelka::Noise noise;
        trelka::Aliasing aliasing;
        trelka::Intermodulation imd;
        trelka::MultitoneAnalysis multitone;
        trelka::ProgramAnalysis program;
        std::shared_ptr<const juce::AudioBuffer<float>> programOutput;
        int programId = 0;
        juce::String programName;
        juce::String pluginName;
        juce::String message;
        juce::StringArray memoryNotes; // what the plug-in's memory did to the figures; none when nothing
        bool movesOverTime = false;    // the plug-in moved by itself while it was measured: the figures are one moment's
        double sampleRate = 0.0;
        double seconds = 0.0;
        Settings settings; // what it was measured with
        // The highest peaks of all the job played into the twin instance and all it gave back,
        // in dB; -300 for none.
        double inputPeakDb = trelka::noLevelDb;
        double outputPeakDb = trelka::noLevelDb;
        bool instrument = false; // the plug-in is an instrument: only notes make it sound
        bool refined = false;
        int id = 0;
    };

    // The job a twin is rendering now: what it measures, and since when.
    struct Running
    {
        Settings settings;
        bool refined = false;        // a long job
        juce::uint32 startedMs = 0;  // on juce::Time::getMillisecondCounter()
    };

    // 0 follows slot A ("Trelka twin A"), anything else slot B. Starts the thread.
    explicit Twin (int which);
    ~Twin() override;

    // Message thread. Makes a second instance of the slot's plug-in with its state and follows
    // it; false, with the reason in `error`, leaves the twin closed.
    bool open (HostedSlot& slot, juce::AudioPluginFormatManager& formats, double rate, int block, juce::String& error);
    // Message thread. Stops following and drops the twin instance; waits at most 3 s for a job,
    // then sets the instance aside as stuck (see onHang). The slot may delete its instance as
    // soon as this returns.
    void close();

    // Any thread.
    void setSettings (const Settings& newSettings);
    void setLive (bool on);
    // Whether LIVE measurements are on. Any thread.
    bool isLive() const;
    void setAudio (std::shared_ptr<const ProgramAudio> audio);
    void requestLongSweep();
    std::shared_ptr<const Result> getResult() const;
    // Any thread. The job running now; empty while none runs, and once a stuck one was set aside.
    std::optional<Running> getRunning() const;

    // Any thread. Whether the running job is to stop: the thread is ending, the twin is paused,
    // the settings changed since the job began, or the plug-in changed during a long job.
    bool isCancelled() const override;

    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int index) override;

    // Message thread: a job hung inside the plug-in and the twin set its instance aside; the twin
    // is closed. Called from close() or from the twin's own timer.
    std::function<void()> onHang;

    static constexpr int stopTimeoutMs = 5000;
    static constexpr int closeTimeoutMs = 3000;
    static constexpr int syncTimeoutMs = 500;

private:
    struct Core;
    class Lane;

    void timerCallback() override;
    void syncState();
    void stopFollowing();
    void setAside();
    void startThread();

    const juce::String threadName;
    std::shared_ptr<Core> core;
    std::shared_ptr<Lane> lane;
    std::unique_ptr<WorkerThread> thread;
    juce::AudioPluginInstance* mainInstance = nullptr;
    std::uint64_t lastStateHash = 0;
    int jobThatHeldTheCopy = -1;
    std::atomic<bool> stateDirty { false };
    std::atomic<juce::uint32> gestureEndTime { 0 };

    JUCE_DECLARE_NON_COPYABLE (Twin)
};
} // namespace trelka::plugin
