#include "report/Reporter.h"

#include "jobs/PluginCopy.h"
#include "processor/hosting/HostedSlot.h"
#include "report/ReportFolder.h"

namespace trelka::plugin
{
// What the report thread touches. A job is owned by the message thread (the reporter's
// `current`); the thread only borrows it between taking it and setting its `finished` flag.
class Reporter::State final : public WorkerThread::State
{
public:
    void step() override
    {
        ReportJob* job = nullptr;
        {
            const juce::ScopedLock hold (jobLock);
            std::swap (job, pending);
            if (job == nullptr)
                return;
            running = job;
            busy = true;
        }

        auto finished = job->run ([this, job] (const juce::String& text) { setStatus (text, job); });

        {
            const juce::ScopedLock hold (resultLock);
            // Checked under the lock: a job cancelled before this point never publishes, so a
            // report given up on cannot come back later and cover a newer one. Its canceller
            // owns the status from then on.
            if (finished != nullptr && ! job->isCancelled())
            {
                finished->id = ++lastId;
                report = std::move (finished);
                status.clear();
            }
        }

        const juce::ScopedLock hold (jobLock);
        running = nullptr;
        busy = pending != nullptr;
        job->finished = true; // the last touch: from here on the message thread may delete it
    }

    // A report given up on no longer speaks for the reporter: checked under the lock, so that
    // nothing it says lands after its canceller has cleared the status.
    void setStatus (const juce::String& text, const ReportJob* from = nullptr)
    {
        const juce::ScopedLock hold (resultLock);
        if (from == nullptr || ! from->isCancelled())
            status = text;
    }

    juce::CriticalSection jobLock;
    ReportJob* pending = nullptr;
    ReportJob* running = nullptr;
    std::atomic<bool> busy { false };

    juce::CriticalSection resultLock;
    std::shared_ptr<const Report> report;
    juce::String status;
    int lastId = 0;
};

Reporter::Reporter()
    : state (std::make_shared<State>()),
      stepTable (reportSteps),
      thread ("Trelka report", wakeMilliseconds, stopTimeoutMilliseconds, state)
{
}

Reporter::~Reporter()
{
    if (current != nullptr)
    {
        current->cancelled = true;
        const juce::ScopedLock hold (state->jobLock);
        if (state->pending == current.get())
            state->pending = nullptr;
    }
    // A thread still inside a plug-in keeps the state; the job it may hold is never deleted.
    if (! thread.stop())
        WorkerThread::abandon (current);
}

void Reporter::cancel()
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
        WorkerThread::abandon (current); // still inside a plug-in: its copies are never deleted
    else
        current.reset();
    state->setStatus ({}); // idle, unless a new report starts
}

bool Reporter::start (HostedSlot* slotA,
                      HostedSlot* slotB,
                      juce::AudioPluginFormatManager& formats,
                      double sampleRate,
                      int blockSize,
                      std::shared_ptr<const ProgramAudio> programAudio,
                      const juce::File& parentFolder,
                      juce::String& error)
{
    cancel();

    if (slotA == nullptr || slotA->instance == nullptr)
    {
        error = "no plug-in loaded";
        return false;
    }

    const auto copyOf = [&] (HostedSlot& slot, juce::String& copyError)
    {
        auto copy = createCopy (slot, formats, sampleRate, blockSize, copyError);
        if (copy != nullptr)
        {
            juce::MemoryBlock settings;
            slot.instance->getStateInformation (settings);
            copySettings (*slot.instance, settings, *copy);
        }
        return copy;
    };

    auto job = std::make_unique<ReportJob>();
    job->copyA = copyOf (*slotA, error);
    if (job->copyA == nullptr)
        return false;
    job->nameA = slotA->getName();

    if (slotB != nullptr && slotB->instance != nullptr)
    {
        juce::String copyError;
        job->copyB = copyOf (*slotB, copyError);
        if (job->copyB == nullptr)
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
    job->steps = stepTable (job->audio.get(), job->copyB != nullptr);

    state->setStatus ("Starting...");
    current = std::move (job);
    {
        const juce::ScopedLock hold (state->jobLock);
        state->pending = current.get();
        state->busy = true;
    }
    state->wake();
    return true;
}

std::shared_ptr<const Report> Reporter::getReport() const
{
    const juce::ScopedLock hold (state->resultLock);
    return state->report;
}

juce::String Reporter::getStatus() const
{
    const juce::ScopedLock hold (state->resultLock);
    return state->status;
}

bool Reporter::isBusy() const
{
    return state->busy.load();
}

void Reporter::setSteps (ReportStepTable table)
{
    stepTable = std::move (table);
}
} // namespace trelka::plugin
