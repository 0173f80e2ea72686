#include "jobs/Inspector.h"

#include "hosting/HostedSlot.h"
#include "jobs/AnalyserVerification.h"
#include "jobs/PluginChecks.h"
#include "jobs/PluginCopy.h"
#include "jobs/ProcessingLoad.h"
#include "platform/ThreadContract.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <chrono>

namespace trelka::plugin
{
// The published results and the status, shared by the inspector and the jobs of each of its
// threads: a thread given up on keeps them too. A cancelled job neither speaks nor publishes,
// checked under the lock, so a job given up on cannot come back later and cover a newer result.
class Inspector::Results
{
public:
    void run (InspectionJob& job)
    {
        auto result = runJob (job);
        if (result != nullptr)
            publish (std::move (result), &job);
    }

    void setStatus (const juce::String& text, const InspectionJob* from = nullptr)
    {
        const juce::ScopedLock hold (lock);
        if (from == nullptr || ! from->isCancelled())
            status = text;
    }

    // A job given up because it hung in its plug-in: published as an error that says where.
    void publishHang (const InspectionJob& job)
    {
        auto result = emptyResult (job);
        {
            const juce::ScopedLock hold (lock);
            result->error = "the plug-in hung and was set aside (" + status.upToLastOccurrenceOf ("...", false, false) + ")";
        }
        publish (std::move (result), nullptr);
    }

    juce::CriticalSection lock; // guards everything below
    std::array<std::shared_ptr<const Inspection>, 3> latest;
    juce::String status;
    int nextId = 0;

private:
    void publish (std::shared_ptr<Inspection> result, const InspectionJob* from)
    {
        const juce::ScopedLock hold (lock);
        if (from != nullptr && from->isCancelled())
            return;
        result->id = ++nextId;
        latest[static_cast<size_t> (result->mode)] = std::move (result);
        status.clear();
    }

    static std::shared_ptr<Inspection> emptyResult (const InspectionJob& job)
    {
        auto result = std::make_shared<Inspection>();
        result->mode = job.mode;
        result->pluginName = job.pluginName;
        result->sampleRate = job.sampleRate;
        result->madeAt = job.stamp;
        return result;
    }

    static std::shared_ptr<Inspection> runJob (InspectionJob& job)
    {
        const juce::ScopedNoDenormals noDenormals;

        auto result = emptyResult (job);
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
    : results (std::make_shared<Results>()),
      worker ("Trelka inspector", wakeMilliseconds, cancelTimeoutMilliseconds, stopTimeoutMilliseconds,
              [store = results] (OneJobWorker::Job& job) { store->run (static_cast<InspectionJob&> (job)); })
{
    worker.onHang = [this] (const OneJobWorker::Job& job) { results->publishHang (static_cast<const InspectionJob&> (job)); };
}

Inspector::~Inspector() = default;

bool Inspector::start (int mode,
                       HostedSlot* slotA,
                       juce::AudioPluginFormatManager& formats,
                       double sampleRate,
                       int blockSize,
                       juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    worker.cancel();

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
        if (slotA == nullptr || ! slotA->isLoaded())
        {
            error = "no plug-in loaded";
            return false;
        }

        auto& original = *slotA->getInstance();
        job->pluginName = slotA->getName();
        job->instrument = slotA->isInstrument();
        job->settings = SlotSettings::of (original);
        job->slotRestored = slotA->wasRestored();
        job->stamp = stampOf (*slotA, sampleRate, blockSize);

        for (int i = 0; i < (mode == 0 ? checkInstances : 1); ++i)
        {
            auto instance = createCopy (*slotA, formats, sampleRate, blockSize, error);
            if (instance == nullptr)
                return false; // the job and the instances made so far go with it
            job->instances.push_back (std::move (instance));
        }

        // Instance 2 gets only what instance 0 saves, as a host's project round trip would; the
        // last, where it can hold the slot's settings by its parameter values alone, gets the
        // state in the job, which hears whether the state restores what the slot plays.
        for (const auto i : { 0, 1, 3, 4 })
            if (i < static_cast<int> (job->instances.size()))
                copySettings (job->settings, *job->instances[static_cast<size_t> (i)]);

        if (mode == 0)
        {
            auto& probe = *job->instances[checkInstances - 1];
            job->restoreToHear = copyLeavingStateToHear (job->settings, probe);

            juce::MemoryBlock saved, savedBack;
            job->instances[0]->getStateInformation (saved);
            if (saved.getSize() > 0)
                job->instances[2]->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            job->instances[2]->getStateInformation (savedBack);
            job->savedBackSame = saved == savedBack;
            job->instances[3]->setNonRealtime (true);

            // A comparison that fails is made again on fresh instances. The job asks for them on
            // the message thread; one that was given up on never reaches the format manager,
            // which may be gone by then.
            const auto* ownJob = job.get();
            job->makeCopy = [ownJob, &formats, description = slotA->getDescription(), sampleRate, blockSize, saved]
                            (InspectionJob::CopyKind kind, juce::String& copyError) -> std::unique_ptr<juce::AudioPluginInstance>
            {
                TRELKA_ASSERT_MESSAGE_THREAD;
                if (ownJob->isCancelled())
                    throw trelka::Cancelled();
                auto copy = formats.createPluginInstance (description, sampleRate, blockSize, copyError);
                if (copy == nullptr)
                    return nullptr;
                if (kind == InspectionJob::CopyKind::roundTrip)
                {
                    if (saved.getSize() > 0)
                        copy->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                }
                else
                {
                    copySettings (ownJob->settings, *copy);
                }
                copy->setNonRealtime (kind == InspectionJob::CopyKind::offline);
                return copy;
            };
        }
    }

    job->onStatus = [store = results, ownJob = job.get()] (const juce::String& text) { store->setStatus (text, ownJob); };

    results->setStatus ("Starting...");
    worker.start (std::move (job));
    return true;
}

std::shared_ptr<const Inspection> Inspector::getResult (int mode) const
{
    const juce::ScopedLock hold (results->lock);
    return results->latest[static_cast<size_t> (mode)];
}

juce::String Inspector::getStatus() const
{
    const juce::ScopedLock hold (results->lock);
    return results->status;
}

SettingsStamp Inspector::stampOf (const HostedSlot& slotA, double sampleRate, int blockSize)
{
    return { slotA.getSerial(), slotA.getSettingsChanges(), sampleRate, blockSize };
}

bool Inspector::isBusy() const
{
    return worker.isBusy();
}
} // namespace trelka::plugin
