/*
 * Runs one job at a time on a worker thread and replaces that thread when a job will not end. A
 * job goes from start into the lane's pending slot, and the thread's step moves it to running
 * under jobLock, runs it and marks it finished. The message thread keeps ownership in current and
 * deletes a job only if the thread never took it or has finished with it. Otherwise job and thread
 * are given up together, and a new lane serves the next start.
 */
#include "jobs/OneJobWorker.h"

#include "platform/ThreadContract.h"
#include "platform/ThreadContract.h"

namespace trelka::plugin
{
// What one thread touches: the job it is given, and the runner with its owner's store.
class OneJobWorker::Lane final : public WorkerThread::State
{
public:
    explicit Lane (Runner runnerToUse) : run (std::move (runnerToUse)) {}

    void step() override
    {
        Job* job = nullptr;
        {
            const juce::ScopedLock hold (jobLock);
            std::swap (job, pending);
            if (job == nullptr)
                return;
            running = job;
            busy = true;
        }

        // Runs without jobLock, so cancel and isBusy on the message thread are not held up by a
        // long job.
        run (*job);

        const juce::ScopedLock hold (jobLock);
        running = nullptr;
        busy = pending != nullptr;
        job->finished = true; // the last touch: from here on the message thread may delete it
    }

    const Runner run;
    juce::CriticalSection jobLock; // guards pending and running
    Job* pending = nullptr;
    Job* running = nullptr;
    std::atomic<bool> busy { false };
};

OneJobWorker::OneJobWorker (const juce::String& threadName, int wakeMilliseconds, int cancelTimeoutMilliseconds,
                            int stopTimeoutMilliseconds, Runner runner)
    : name (threadName),
      wakeInterval (wakeMilliseconds),
      cancelTimeout (cancelTimeoutMilliseconds),
      stopTimeout (stopTimeoutMilliseconds),
      run (std::move (runner))
{
    startThread();
}

OneJobWorker::~OneJobWorker()
{
    stopTimer();
    if (current != nullptr)
    {
        current->cancelled = true;
        const juce::ScopedLock hold (lane->jobLock);
        if (lane->pending == current.get())
            lane->pending = nullptr;
    }
    // A thread still inside a plug-in keeps its lane; the job it may hold is never deleted.
    if (! thread->stop())
        abandon (current);
}

void OneJobWorker::startThread()
{
    // The lane gets its own copy of the runner, so a thread left behind does not reach back into
    // this object.
    lane = std::make_shared<Lane> (run);
    thread = std::make_unique<WorkerThread> (name, wakeInterval, stopTimeout, lane);
}

void OneJobWorker::start (std::unique_ptr<Job> job)
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    cancel();
    current = std::move (job);
    {
        const juce::ScopedLock hold (lane->jobLock);
        lane->pending = current.get();
        lane->busy = true;
    }
    lane->wake();
    startTimer (hangPollMilliseconds);
}

void OneJobWorker::cancel()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
    if (current == nullptr)
        return;

    current->cancelled = true;
    // A job no longer pending was taken by the thread, so it may be deleted only once finished is
    // set; one withdrawn here under the lock can go at once.
    auto taken = true;
    {
        const juce::ScopedLock hold (lane->jobLock);
        if (lane->pending == current.get())
        {
            lane->pending = nullptr;
            lane->busy = lane->running != nullptr;
            taken = false;
        }
    }

    if (taken)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (cancelTimeout);
        while (! current->finished && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);
    }

    if (taken && ! current->finished)
        giveUp();
    else
        current.reset();
    stopTimer();
}

void OneJobWorker::giveUp()
{
    current->cancelled = true;
    abandon (current); // still inside the plug-in: it and its instances are never deleted
    thread->giveUp();
    // The new lane starts with busy false, and whatever the old thread still writes lands in the
    // old lane.
    startThread();
}

bool OneJobWorker::isBusy() const
{
    return lane->busy.load();
}

void OneJobWorker::timerCallback()
{
    if (current == nullptr || current->finished)
    {
        stopTimer();
        return;
    }
    // Reads 0 between plug-in calls, so long computations of the job's own do not count. With a
    // time-out of 2000 ms, a call is given up at the first poll that reads 2001 or more.
    if (current->calls.millisecondsInside() <= static_cast<juce::uint32> (cancelTimeout))
        return;

    stopTimer();
    // Taken before giveUp, which hands current over; the report comes last, so the owner's handler
    // already finds a fresh thread.
    const auto* hung = current.get();
    giveUp();
    if (onHang)
        onHang (*hung);
}
} // namespace trelka::plugin
