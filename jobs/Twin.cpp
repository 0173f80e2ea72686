#include "jobs/Twin.h"

#include "engine/MidSideDevice.h"
#include "engine/SampleRates.h"
#include "hosting/HostedSlot.h"
#include "jobs/InstanceDevice.h"
#include "jobs/PluginCallWatch.h"
#include "jobs/PluginCopy.h"
#include "jobs/RestoreCheck.h"
#include "jobs/StateHash.h"
#include "jobs/TwinMeasurement.h"
#include "platform/ThreadContract.h"

#include <chrono>
#include <optional>

namespace trelka::plugin
{
namespace
{
using ParameterPair = std::pair<juce::AudioProcessorParameter*, juce::AudioProcessorParameter*>;

juce::uint32 now()
{
    return juce::Time::getMillisecondCounter();
}

// What a job copies at its start, so that a job given up on keeps what it started with.
struct JobSetup
{
    juce::AudioPluginInstance* instance = nullptr;
    // Each twin parameter with the value the slot's parameter had when the job started.
    std::vector<std::pair<juce::AudioProcessorParameter*, float>> parameterValues;
    trelka::BusLayoutChoice layout;
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    juce::String pluginName;
    bool instrument = false;
    int openGeneration = 0;
    std::optional<SlotSettings> restore; // the state still to be given, heard against the values alone
    // Given already by a job cancelled before it heard the twin play it: what that job heard
    // before, at the values it held then.
    std::optional<RestoreHeardBefore> heardBefore;
    std::vector<float> valuesBefore;
    bool slotRestored = false; // the slot's own instance was given a saved state when loaded
};

// The slot's settings still to be heard on the twin instance (see RestoreCheck); and once a job
// gave the state but was cancelled before the twin played it, what the twin played before and
// at which parameter values, so that the next job hears the rest instead of losing it.
struct RestoreToHear
{
    SlotSettings settings;
    std::optional<RestoreHeardBefore> heardBefore;
    std::vector<float> valuesBefore;
};
} // namespace

// What the twin and its jobs share for the twin's whole life. The message thread replaces the
// instance and what goes with it only under pauseLock, and only once no job runs or the running
// one was given up on.
struct Twin::Core final
{
    void step (Lane& lane);
    void hearRestore (Lane& lane, const JobSetup& setup);

    void wakeThread();

    void bump()
    {
        ++pluginGeneration;
        changeTime = now();
        wakeThread();
    }

    void resume (bool withBump)
    {
        if (withBump)
            bump();
        {
            const juce::ScopedLock hold (pauseLock);
            paused = twinInstance == nullptr;
        }
        wakeThread();
    }

    // Empties the result; results of jobs started before this are dropped, not published.
    void forgetResults()
    {
        const juce::ScopedLock hold (resultLock);
        result.reset();
        running.reset();
        ++openGeneration;
    }

    // Marks a job as running; the mark it returns ends it, unless a later job or a forget
    // already took its place.
    int beginRunning (const Settings& jobSettings, bool refined)
    {
        const juce::ScopedLock hold (resultLock);
        running = Running { jobSettings, refined, now() };
        return ++runningMark;
    }

    void endRunning (int mark)
    {
        const juce::ScopedLock hold (resultLock);
        if (mark == runningMark)
            running.reset();
    }

    void publish (std::shared_ptr<Result> finished, int jobOpenGeneration)
    {
        const juce::ScopedLock hold (resultLock);
        if (jobOpenGeneration != openGeneration)
            return;
        finished->id = ++resultCounter;
        result = std::move (finished);
    }

    std::unique_ptr<juce::AudioPluginInstance> twinInstance;
    std::vector<ParameterPair> parameterPairs;
    // Where the twin instance holds the slot's settings by its parameter values alone, the slot's
    // settings, whose state the next job gives it while hearing whether it restores them.
    std::optional<RestoreToHear> restoreToHear;
    bool slotRestored = false;
    std::atomic<bool> restoredNotSlot { false }; // it did not, and the slot plays no restored state itself
    trelka::BusLayoutChoice layout;
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    juce::String pluginName;
    bool instrument = false;

    std::atomic<int> pluginGeneration { 0 };
    std::atomic<int> settingsGeneration { 0 };
    std::atomic<juce::uint32> changeTime { 0 };
    std::atomic<bool> live { true };
    std::atomic<bool> longSweepRequested { false };
    std::atomic<bool> paused { true };

    juce::SpinLock settingsLock;
    Settings settings;
    std::shared_ptr<const ProgramAudio> programAudio;

    juce::CriticalSection pauseLock;
    juce::CriticalSection resultLock;
    std::shared_ptr<const Result> result;
    int resultCounter = 0;
    int openGeneration = 0;
    std::optional<Running> running;
    int runningMark = 0;

    // The lane of the thread that serves the twin now; a lane given up on is never deleted.
    std::atomic<Lane*> currentLane { nullptr };
};

// What one thread of the twin keeps between its jobs, and the running job's control. A thread
// given up on keeps its own lane, so a job that comes back from the plug-in changes nothing of
// the thread that took over.
class Twin::Lane final : public WorkerThread::State, public trelka::JobControl
{
public:
    explicit Lane (std::shared_ptr<Core> coreToServe) : core (std::move (coreToServe)) {}

    void step() override { core->step (*this); }

    bool isCancelled() const override
    {
        return threadShouldExit() || core->paused.load() || core->settingsGeneration.load() != jobSettingsGeneration.load()
            || (jobIsLong.load() && core->pluginGeneration.load() != jobPluginGeneration.load());
    }

    // Pauses the twin and waits for this thread's job to end. False when it has not ended in
    // time; the twin stays paused either way.
    bool waitIdle (int timeoutMs)
    {
        {
            const juce::ScopedLock hold (core->pauseLock);
            core->paused = true;
        }
        const auto start = now();
        while (busy)
        {
            if (now() - start > static_cast<juce::uint32> (timeoutMs))
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    const std::shared_ptr<Core> core;
    std::atomic<bool> busy { false };
    std::atomic<int> jobsStarted { 0 };
    std::atomic<int> jobPluginGeneration { 0 };
    std::atomic<int> jobSettingsGeneration { 0 };
    std::atomic<bool> jobIsLong { false };
    PluginCallWatch calls; // the running job's calls into the twin instance

    // The thread's own memory of the last published job.
    int lastPluginGeneration = -1;
    int lastSettingsGeneration = -1;
    bool lastWasLong = false;
};

void Twin::Core::wakeThread()
{
    if (auto* lane = currentLane.load())
        lane->wake();
}

void Twin::Core::step (Lane& lane)
{
    Settings jobSettings;
    std::shared_ptr<const ProgramAudio> audio;
    {
        const juce::SpinLock::ScopedLockType hold (settingsLock);
        jobSettings = settings;
        audio = programAudio;
    }

    const int plugin = pluginGeneration;
    const int settingsNow = settingsGeneration;
    const auto changed = plugin != lane.lastPluginGeneration || settingsNow != lane.lastSettingsGeneration;

    bool longJob = false;
    if (longSweepRequested)
        longJob = true;
    else if (! live)
        return;
    else if (changed)
        longJob = false;
    else if (lane.lastWasLong)
        return;
    else if (now() - changeTime.load() > 250)
        longJob = true;
    else
        return;

    JobSetup setup;
    {
        const juce::ScopedLock hold (pauseLock);
        if (paused || twinInstance == nullptr)
            return;
        ++lane.jobsStarted;
        lane.busy = true;
        setup.instance = twinInstance.get();
        // The slot's instance is read here and nowhere else on this thread (see Twin.h).
        setup.parameterValues.reserve (parameterPairs.size());
        for (const auto& [mainParameter, twinParameter] : parameterPairs)
            setup.parameterValues.emplace_back (twinParameter, mainParameter->getValue());
        setup.layout = layout;
        setup.sampleRate = sampleRate;
        setup.blockSize = blockSize;
        setup.pluginName = pluginName;
        setup.instrument = instrument;
        // The state the twin was opened with, and the values the slot has now, which the job
        // follows: what it is given must not take it back to the values it had then.
        if (restoreToHear.has_value())
        {
            setup.restore = SlotSettings { restoreToHear->settings.state, {} };
            for (const auto& [mainParameter, twinParameter] : parameterPairs)
                setup.restore->values.emplace_back (twinParameter->getParameterIndex(), mainParameter->getValue());
            setup.heardBefore = restoreToHear->heardBefore;
            setup.valuesBefore = restoreToHear->valuesBefore;
        }
        setup.slotRestored = slotRestored;
    }
    {
        const juce::ScopedLock hold (resultLock);
        setup.openGeneration = openGeneration;
    }

    // A RUN stands until a long job completes: a job it started that is cancelled asks again.
    const bool servesRequest = longSweepRequested.exchange (false);
    lane.jobPluginGeneration = plugin;
    lane.jobSettingsGeneration = settingsNow;
    lane.jobIsLong = longJob;

    // Told while the job runs, whichever way it ends.
    struct RunningTold
    {
        Core& core;
        const int mark;
        ~RunningTold() { core.endRunning (mark); }
    } const told { *this, beginRunning (jobSettings, longJob) };

    {
        const juce::ScopedNoDenormals noDenormals;

        auto finished = std::make_shared<Result>();
        finished->pluginName = setup.pluginName;
        finished->instrument = setup.instrument;
        finished->sampleRate = setup.sampleRate;
        finished->settings = jobSettings;
        finished->refined = longJob;

        try
        {
            for (const auto& [twinParameter, value] : setup.parameterValues)
                if (std::abs (twinParameter->getValue() - value) > 1.0e-7f)
                {
                    const PluginCallWatch::Call call (&lane.calls);
                    twinParameter->setValue (value);
                }

            if (setup.restore.has_value())
                hearRestore (lane, setup);

            InstanceDevice device (*setup.instance, setup.layout, setup.sampleRate, setup.blockSize);
            device.job = &lane;
            device.watch = &lane.calls;
            trelka::MidSideDevice midSide (device);
            midSide.job = &lane;

            const auto channel = jobSettings.channel;
            trelka::Device& chosen = channel >= 2 ? static_cast<trelka::Device&> (midSide) : device;
            const auto outputChannel = (channel == 1 || channel == 3) ? 1 : 0;

            const auto start = std::chrono::steady_clock::now();
            measureTwinKind (*finished, { chosen, outputChannel, device, jobSettings, longJob, audio.get() });
            finished->seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            if (restoredNotSlot)
                finished->memoryNotes.add (restoredSettingsNote);
            finished->memoryNotes.addArray (memoryNotes (device.memory()));
            finished->movesOverTime = device.memory().movesOverTime;
            finished->inputPeakDb = device.inputPeakDb();
            finished->outputPeakDb = device.outputPeakDb();
        }
        catch (const trelka::Cancelled&)
        {
            // Unless its thread was given up on: the request was not for the plug-in now followed.
            if (servesRequest && ! lane.threadShouldExit())
                longSweepRequested = true;
            lane.busy = false;
            return;
        }
        catch (const std::exception& e)
        {
            finished->message = e.what();
        }

        publish (std::move (finished), setup.openGeneration);
        lane.lastPluginGeneration = plugin;
        lane.lastSettingsGeneration = settingsNow;
        lane.lastWasLong = longJob;
    }
    lane.busy = false;
}

// The twin instance, holding the slot's settings by its values alone, gets the slot's state as
// every copy does, and the twin says from then on whether that changed what it plays. A job
// cancelled after the state was given keeps what it heard before for the next, which hears the
// rest: the state is never given twice, and the restore is never dropped unheard.
void Twin::Core::hearRestore (Lane& lane, const JobSetup& setup)
{
    std::vector<float> values;
    for (const auto& [parameter, value] : setup.parameterValues)
        values.push_back (value);

    auto given = setup.heardBefore.has_value();
    auto heardBefore = setup.heardBefore;
    const auto settle = [this, &setup, &given, &heardBefore, &values] (bool heard)
    {
        if (! given)
            return;
        const juce::ScopedLock hold (pauseLock);
        if (twinInstance.get() != setup.instance || ! restoreToHear.has_value())
            return;
        if (heard || ! heardBefore.has_value())
        {
            restoreToHear.reset();
            return;
        }
        if (! restoreToHear->heardBefore.has_value())
        {
            restoreToHear->heardBefore = std::move (heardBefore);
            restoreToHear->valuesBefore = values;
        }
    };
    try
    {
        RestoreCheck heard;
        if (setup.heardBefore.has_value())
        {
            // Values moved since the twin played before would sound as a restore would: no verdict.
            if (setup.valuesBefore == values)
                heard = finishRestoreCheck (*setup.instance, setup.layout, setup.sampleRate, setup.blockSize,
                                            *setup.heardBefore, lane, &lane.calls);
        }
        else
        {
            heard = checkRestore (*setup.instance, setup.layout, setup.sampleRate, setup.blockSize, *setup.restore, lane,
                                  &lane.calls, given, &heardBefore);
        }
        restoredNotSlot = heard.measuresRestored (setup.slotRestored);
    }
    catch (const trelka::Cancelled&)
    {
        settle (false);
        throw;
    }
    settle (true);
}

Twin::Twin (int which)
    : threadName (juce::String ("Trelka twin ") + (which == 0 ? "A" : "B")),
      core (std::make_shared<Core>())
{
    startThread();
}

Twin::~Twin()
{
    onHang = nullptr; // nobody is told any more
    close();
    // A lane that is not stopped in time stays with its thread, and the core with it.
    if (thread->stop())
        core->currentLane = nullptr;
}

void Twin::startThread()
{
    lane = std::make_shared<Lane> (core);
    core->currentLane = lane.get();
    thread = std::make_unique<WorkerThread> (threadName, 40, stopTimeoutMs, lane);
}

bool Twin::open (HostedSlot& slot, juce::AudioPluginFormatManager& formats, double rate, int block, juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    close();

    if (! slot.isLoaded())
    {
        error = "no plug-in loaded";
        return false;
    }

    auto created = formats.createPluginInstance (slot.getDescription(), rate, block, error);
    if (created == nullptr)
    {
        if (error.isEmpty())
            error = "could not open a second instance of " + slot.getName();
        return false;
    }

    // The instance device never renders blocks below the minimum chunk, so the twin is prepared
    // for at least that: a plug-in never gets a block longer than it was prepared for.
    const auto chunk = juce::jmax (HostedSlot::minimumChunk, block);
    const auto chosenLayout = trelka::chooseBusLayout (*created, 2);
    created->setRateAndBufferSizeDetails (rate, chunk);

    // Where the twin can hold the slot's settings by its parameter values alone, its first job
    // gives it the state and hears whether that restores them; otherwise it gets the state now.
    auto settings = SlotSettings::of (*slot.getInstance());
    std::optional<SlotSettings> restore;
    if (copyLeavingStateToHear (settings, *created))
        restore = settings;
    lastStateHash = stateHash (settings.state);
    created->setNonRealtime (false);
    created->prepareToPlay (rate, chunk);

    std::vector<ParameterPair> pairs;
    const auto& mainParameters = slot.getInstance()->getParameters();
    const auto& twinParameters = created->getParameters();
    for (int i = 0; i < juce::jmin (mainParameters.size(), twinParameters.size()); ++i)
        if (mainParameters[i]->isAutomatable())
            pairs.emplace_back (mainParameters[i], twinParameters[i]);

    core->forgetResults();
    mainInstance = slot.getInstance();
    {
        const juce::ScopedLock hold (core->pauseLock);
        core->twinInstance = std::move (created);
        core->parameterPairs = std::move (pairs);
        core->layout = chosenLayout;
        core->sampleRate = rate;
        core->blockSize = chunk;
        core->pluginName = slot.getName();
        core->instrument = slot.isInstrument();
        core->restoreToHear.reset();
        if (restore.has_value())
            core->restoreToHear = RestoreToHear { std::move (*restore), {}, {} };
        core->slotRestored = slot.wasRestored();
        core->restoredNotSlot = false;
    }

    mainInstance->addListener (this);
    startTimerHz (20);

    core->bump();
    core->resume (false);
    return true;
}

void Twin::stopFollowing()
{
    stopTimer();
    if (mainInstance != nullptr)
        mainInstance->removeListener (this);
    mainInstance = nullptr;
}

void Twin::close()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    stopFollowing();

    if (core->twinInstance == nullptr)
    {
        core->forgetResults();
        return;
    }

    if (! lane->waitIdle (closeTimeoutMs))
    {
        setAside();
        return;
    }

    core->forgetResults();
    std::unique_ptr<juce::AudioPluginInstance> old;
    {
        const juce::ScopedLock hold (core->pauseLock);
        old = std::move (core->twinInstance);
        core->parameterPairs.clear();
        core->restoreToHear.reset();
    }
    old->releaseResources();
}

// The running job is stuck inside the twin instance: the instance stays with it, never released
// or deleted, and so does its thread, with its lane; a fresh thread serves the next plug-in.
void Twin::setAside()
{
    core->forgetResults();
    std::unique_ptr<juce::AudioPluginInstance> stuck;
    {
        const juce::ScopedLock hold (core->pauseLock);
        core->paused = true;
        stuck = std::move (core->twinInstance);
        core->parameterPairs.clear();
        core->restoreToHear.reset();
    }
    abandon (stuck);
    thread->giveUp();
    startThread();
    jobThatHeldTheCopy = -1;
    if (onHang)
        onHang();
}

void Twin::setSettings (const Settings& newSettings)
{
    {
        const juce::SpinLock::ScopedLockType hold (core->settingsLock);
        if (core->settings == newSettings)
            return;
        core->settings = newSettings;
    }
    ++core->settingsGeneration;
    core->changeTime = now();
    core->wakeThread();
}

void Twin::setLive (bool on)
{
    if (core->live.exchange (on) != on && on)
        core->bump();
}

bool Twin::isLive() const
{
    return core->live;
}

void Twin::setAudio (std::shared_ptr<const ProgramAudio> audio)
{
    {
        const juce::SpinLock::ScopedLockType hold (core->settingsLock);
        if (core->programAudio == audio)
            return;
        core->programAudio = std::move (audio);
    }
    ++core->settingsGeneration;
    core->changeTime = now();
    core->wakeThread();
}

void Twin::requestLongSweep()
{
    core->longSweepRequested = true;
    core->wakeThread();
}

std::shared_ptr<const Twin::Result> Twin::getResult() const
{
    const juce::ScopedLock hold (core->resultLock);
    return core->result;
}

std::optional<Twin::Running> Twin::getRunning() const
{
    const juce::ScopedLock hold (core->resultLock);
    return core->running;
}

bool Twin::isCancelled() const
{
    return lane->isCancelled();
}

void Twin::audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float)
{
    if (HostedSlot::changesASetting (processor, index))
        core->bump();
}

void Twin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.programChanged || details.nonParameterStateChanged)
        stateDirty = true;
    if (details.latencyChanged || details.parameterInfoChanged)
        core->bump();
}

void Twin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    gestureEndTime = juce::jmax (static_cast<juce::uint32> (1), now());
}

void Twin::timerCallback()
{
    // A job that stays inside one call into the plug-in for as long as a close would wait for
    // it is stuck: the twin gives it up now, rather than measuring for ever.
    if (lane->calls.millisecondsInside() > static_cast<juce::uint32> (closeTimeoutMs))
    {
        stopFollowing();
        setAside();
        return;
    }

    auto quietMoment = false;
    const auto ended = gestureEndTime.load();
    if (ended != 0 && now() - ended > 250)
    {
        gestureEndTime = 0;
        quietMoment = true;
    }

    const auto dirty = stateDirty.exchange (false);
    if (! dirty && ! quietMoment)
        return;
    if (mainInstance == nullptr || core->twinInstance == nullptr)
        return;

    syncState();
}

void Twin::syncState()
{
    juce::MemoryBlock state;
    mainInstance->getStateInformation (state);
    const auto hash = stateHash (state);
    if (hash == lastStateHash)
        return;

    // A job that would not pause for the last copy may be stuck in the plug-in: waiting for it
    // again on every tick would keep the message thread blocked. The copy waits for its end.
    const int job = lane->jobsStarted;
    if (job == jobThatHeldTheCopy && lane->busy)
    {
        stateDirty = true;
        return;
    }

    if (lane->waitIdle (syncTimeoutMs))
    {
        // The twin follows the values first, as its jobs do; where it then saves the slot's
        // state already, it holds the slot's settings and a restore could only lose them.
        auto& twin = *core->twinInstance;
        for (const auto& [mainParameter, twinParameter] : core->parameterPairs)
            if (const auto value = mainParameter->getValue(); std::abs (twinParameter->getValue() - value) > 1.0e-7f)
                twinParameter->setValue (value);
        juce::MemoryBlock twinState;
        twin.getStateInformation (twinState);
        if (twinState != state)
            twin.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        {
            const juce::ScopedLock hold (core->pauseLock);
            core->restoreToHear.reset();
        }
        lastStateHash = hash;
        core->resume (true);
    }
    else
    {
        jobThatHeldTheCopy = job;
        core->resume (false);
        stateDirty = true;
    }
}
} // namespace trelka::plugin
