#include "report/Reporter.h"

#include "hosting/HostedSlot.h"
#include "jobs/PluginCopy.h"
#include "platform/ThreadContract.h"
#include "report/ReportFolder.h"

namespace trelka::plugin
{
// The published report and the status, shared by the reporter and the jobs of each of its
// threads: a thread given up on keeps them too. A cancelled report neither speaks nor
// publishes, checked under the lock, so a report given up on cannot come back later and cover
// a newer one; its canceller owns the status from then on.
class Reporter::Results
{
public:
    void run (ReportJob& job)
    {
        auto finished = job.run ([this, &job] (const juce::String& text) { setStatus (text, &job); });
        if (finished != nullptr)
            publish (std::move (finished), &job);
    }

    void setStatus (const juce::String& text, const ReportJob* from = nullptr)
    {
        const juce::ScopedLock hold (lock);
        if (from == nullptr || ! from->isCancelled())
            status = text;
    }

    // A report given up because it hung in a plug-in: published as an error that says where,
    // which its folder's marker keeps too.
    void publishHang (const ReportJob& job)
    {
        auto hung = std::make_shared<Report>();
        hung->folder = job.folder;
        hung->pluginName = job.nameA;
        {
            const juce::ScopedLock hold (lock);
            hung->error = "the plug-in hung and was set aside (" + status.upToLastOccurrenceOf ("...", false, false) + ")";
        }
        markIncomplete (job.folder, "stopped: " + hung->error);
        publish (std::move (hung), nullptr);
    }

    juce::CriticalSection lock; // guards everything below
    std::shared_ptr<const Report> report;
    juce::String status;
    int lastId = 0;

private:
    void publish (std::shared_ptr<Report> finished, const ReportJob* from)
    {
        const juce::ScopedLock hold (lock);
        if (from != nullptr && from->isCancelled())
            return;
        finished->id = ++lastId;
        report = std::move (finished);
        status.clear();
    }
};

Reporter::Reporter()
    : results (std::make_shared<Results>()),
      stepTable (reportSteps),
      worker ("Trelka report", wakeMilliseconds, cancelTimeoutMilliseconds, stopTimeoutMilliseconds,
              [store = results] (OneJobWorker::Job& job) { store->run (static_cast<ReportJob&> (job)); })
{
    worker.onHang = [this] (const OneJobWorker::Job& job) { results->publishHang (static_cast<const ReportJob&> (job)); };
}

Reporter::~Reporter() = default;

bool Reporter::start (HostedSlot* slotA,
                      HostedSlot* slotB,
                      juce::AudioPluginFormatManager& formats,
                      double sampleRate,
                      int blockSize,
                      std::shared_ptr<const ProgramAudio> programAudio,
                      const juce::File& parentFolder,
                      juce::String& error)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    worker.cancel();
    results->setStatus ({}); // idle, unless a new report starts

    if (slotA == nullptr || ! slotA->isLoaded())
    {
        error = "no plug-in loaded";
        return false;
    }

    // A copy that can hold the slot's settings by its parameter values alone gets its state in
    // the job, which hears whether the state restores what the slot plays.
    const auto copyOf = [&] (HostedSlot& slot, ReportJob::Copy& copy, juce::String& copyError)
    {
        copy.instance = createCopy (slot, formats, sampleRate, blockSize, copyError);
        if (copy.instance == nullptr)
            return false;
        copy.settings = SlotSettings::of (*slot.getInstance());
        copy.slotRestored = slot.wasRestored();
        copy.restoreToHear = copyLeavingStateToHear (copy.settings, *copy.instance);
        return true;
    };

    auto job = std::make_unique<ReportJob>();
    if (! copyOf (*slotA, job->a, error))
        return false;
    job->nameA = slotA->getName();

    if (slotB != nullptr && slotB->isLoaded())
    {
        juce::String copyError;
        if (! copyOf (*slotB, job->b, copyError))
        {
            error = "B: " + copyError;
            return false;
        }
        job->nameB = slotB->getName();
    }

    if (! makeReportFolder (parentFolder, reportFolderName (juce::Time::getCurrentTime(), job->nameA), job->folder, error))
        return false;

    job->audio = std::move (programAudio);
    job->sampleRate = sampleRate;
    job->blockSize = blockSize;
    job->steps = stepTable (job->audio.get(), job->b.instance != nullptr);

    results->setStatus ("Starting...");
    worker.start (std::move (job));
    return true;
}

std::shared_ptr<const Report> Reporter::getReport() const
{
    const juce::ScopedLock hold (results->lock);
    return results->report;
}

juce::String Reporter::getStatus() const
{
    const juce::ScopedLock hold (results->lock);
    return results->status;
}

bool Reporter::isBusy() const
{
    return worker.isBusy();
}

void Reporter::setSteps (ReportStepTable table)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    stepTable = std::move (table);
}
} // namespace trelka::plugin
