#include "jobs/Inspector.h"

#include "jobs/AnalyserVerification.h"
#include "jobs/PluginCopy.h"
#include "jobs/PluginChecks.h"
#include "jobs/ProcessingLoad.h"
#include "processor/hosting/HostedSlot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>

namespace trelka::plugin
{
// What the inspector's thread touches. A job is owned by the message thread (the inspector's
// `current`); the thread only borrows it between taking it and setting its `finished` flag.
class Inspector::State final : public WorkerThread::State
{
public:
    void step() override
    {
        InspectionJob* job = nullptr;
        {
            const juce::ScopedLock hold (jobLock);
            std::swap (job, pending);
            if (job == nullptr)
                return;
            running = job;
            busy = true;
        }

        auto result = runJob (*job);

        if (result != nullptr)
        {
            const juce::ScopedLock hold (resultLock);
            // Checked under the lock: a job cancelled before this point never publishes, so a
            // job given up on cannot come back later and cover a newer result.
            if (! job->isCancelled())
            {
                result->id = ++nextId;
                results[static_cast<size_t> (job->mode)] = std::move (result);
                status.clear();
            }
        }

        const juce::ScopedLock hold (jobLock);
        running = nullptr;
        busy = pending != nullptr;
        job->finished = true; // the last touch: from here on the message thread may delete it
    }

    void setStatus (const juce::String& text)
    {
        const juce::ScopedLock hold (resultLock);
        status = text;
    }

    juce::CriticalSection jobLock;
    InspectionJob* pending = nullptr;
    InspectionJob* running = nullptr;
    std::atomic<bool> busy { false };

    juce::CriticalSection resultLock;
    std::array<std::shared_ptr<const Inspection>, 3> results;
    juce::String status;
    int nextId = 0;

private:
    static std::shared_ptr<Inspection> runJob (InspectionJob& job)
    {
        const juce::ScopedNoDenormals noDenormals;

        auto result = std::make_shared<Inspection>();
        result->mode = job.mode;
        result->pluginName = job.pluginName;
        result->sampleRate = job.sampleRate;

        const auto begin = std::chrono::steady_clock::now();
        try
        {
            if (job.mode == 0)
                result->lines = runChecks (job);
            else if (job.mode == 1)
                result->load = measureLoad (job);
            else
                result->lines = verifyAnalyser (job.sampleRate, &job);
        }
        catch (const trelka::Cancelled&)
        {
            return nullptr;
        }
        catch (const std::exception& e)
        {
            result->error = e.what();
            result->lines.clear();
            result->load.clear();
        }
        result->seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
        return result;
    }
};

Inspector::Inspector()
    : state (std::make_shared<State>()),
      thread ("Trelka inspector", wakeMilliseconds, stopTimeoutMilliseconds, state)
{
}

Inspector::~Inspector()
{
    if (current != nullptr)
    {
        current->cancelled = true;
        const juce::ScopedLock hold (state->jobLock);
        state->pending = nullptr;
    }
    if (! thread.stop())
        WorkerThread::abandon (current);
}

void Inspector::cancel()
{
    if (current == nullptr)
        return;

    current->cancelled = true;
    auto taken = true;
    {
        const juce::ScopedLock hold (state->jobLock);
        if (state->pending == current.get())
        {
            state->pending = nullptr;
            state->busy = state->running != nullptr;
            taken = false;
        }
    }

    if (taken)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (cancelTimeoutMilliseconds);
        while (! current->finished && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);
    }

    if (taken && ! current->finished)
        WorkerThread::abandon (current); // still inside the plug-in: its instances are never deleted
    else
        current.reset();
}

bool Inspector::start (int mode,
                       HostedSlot* slotA,
                       juce::AudioPluginFormatManager& formats,
                       double sampleRate,
                       int blockSize,
                       juce::String& error)
{
    cancel();

    auto job = std::make_unique<InspectionJob>();
    job->mode = mode;
    job->sampleRate = sampleRate;
    job->blockSize = blockSize;

    if (mode == 2)
    {
        job->pluginName = "the Trelka's analyser";
    }
    else
    {
        if (slotA == nullptr || slotA->instance == nullptr)
        {
            error = "no plug-in loaded";
            return false;
        }

        auto& original = *slotA->instance;
        job->pluginName = slotA->getName();
        juce::MemoryBlock originalState;
        original.getStateInformation (originalState);

        // The checks' fifth instance lets every output compared with instance 0's come from an
        // instance whose only history is its preparation (see runChecks).
        for (int i = 0; i < (mode == 0 ? checkInstances : 1); ++i)
        {
            auto instance = createCopy (*slotA, formats, sampleRate, blockSize, error);
            if (instance == nullptr)
                return false; // the job and the instances made so far go with it
            job->instances.push_back (std::move (instance));
        }

        // Instance 2 gets only what instance 0 saves, as a host's project round trip would.
        for (const auto i : { 0, 1, 3, 4 })
            if (i < static_cast<int> (job->instances.size()))
                copySettings (original, originalState, *job->instances[static_cast<size_t> (i)]);

        if (mode == 0)
        {
            juce::MemoryBlock saved, savedBack;
            job->instances[0]->getStateInformation (saved);
            if (saved.getSize() > 0)
                job->instances[2]->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            job->instances[2]->getStateInformation (savedBack);
            job->savedBackSame = saved == savedBack;
            job->instances[3]->setNonRealtime (true);
        }
    }

    auto* sharedState = state.get();
    auto* ownJob = job.get();
    job->onStatus = [sharedState, ownJob] (const juce::String& text)
    {
        if (! ownJob->isCancelled()) // a job given up on no longer speaks for the inspector
            sharedState->setStatus (text);
    };

    sharedState->setStatus ("Starting...");
    current = std::move (job);
    {
        const juce::ScopedLock hold (sharedState->jobLock);
        sharedState->pending = current.get();
        sharedState->busy = true;
    }
    sharedState->wake();
    return true;
}

std::shared_ptr<const Inspection> Inspector::getResult (int mode) const
{
    const juce::ScopedLock hold (state->resultLock);
    return state->results[static_cast<size_t> (mode)];
}

juce::String Inspector::getStatus() const
{
    const juce::ScopedLock hold (state->resultLock);
    return state->status;
}

bool Inspector::isBusy() const
{
    return state->busy.load();
}
} // namespace trelka::plugin
