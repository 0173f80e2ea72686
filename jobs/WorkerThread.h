#pragma once

#include "hosting/Abandon.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace trelka::plugin
{
/*  The thread of a worker of the bench (twins, inspector, live analyser, probe engine, program
    null, report thread), made so that the worker can give up on it.

    A job may hang inside a plug-in. JUCE's Thread cannot cope with that: its destructor waits
    for ever, and stopThread kills the thread in the middle of whatever the plug-in was doing.
    So a worker keeps everything its thread touches in one heap object derived from
    WorkerThread::State, shared between the worker and the thread, and stops the thread with a
    time-out. When the thread ends in time, the state is freed as usual. When it does not, the
    thread and its state are abandoned: they stay alive, unreleased, for the rest of the process
    (a deliberate leak), so a job that comes back from the plug-in later never finds a deleted
    object, and the plug-in instances the state owns are never released or deleted.

    How a worker uses it:
    1. Derive its state from WorkerThread::State and put there every member the thread reads or
       writes: flags, settings, the published result, and the plug-in instances of its jobs
       (owned by std::unique_ptr in the state). Members only the message thread uses (timers,
       listeners) stay in the worker itself.
    2. Override `step`: one pass of the loop (pick a job, run it, publish). It runs after each
       wake and after each `wakeMilliseconds` without one. A job's JobControl lives on the state
       and answers true once `threadShouldExit` does; handed to onMessageThread, it lets a job
       waiting for the message thread leave while that thread is the one stopping it.
    3. Make the state with std::make_shared, keep one pointer to it, and construct the
       WorkerThread member with the thread's name, wake interval, stop time-out and the state.
       The thread starts at low priority in that constructor.
    4. Call `stop` in the worker's destructor, after whatever the worker ends first (a twin
       closes its instance); the WorkerThread's own destructor stops it too, for a worker with
       nothing to do before. Whatever the answer, the worker then just drops its pointer to the
       state: an abandoned thread keeps its own.
    5. A worker that gives up on a job it knows to be stuck (a cancel or close that timed out, a
       call into the plug-in that never came back) calls `giveUp`: the thread is abandoned with
       its state at once, and the worker makes a fresh WorkerThread, with a fresh state, for its
       next job. Whatever the stuck job may still touch stays in the abandoned state, or is
       abandoned (never deleted) with trelka::plugin::abandon.
*/
class WorkerThread
{
public:
    class State
    {
    public:
        virtual ~State() = default;

        // One pass of the loop, on the worker's thread.
        virtual void step() = 0;

        // True once the worker is stopping: jobs end as soon as they can.
        bool threadShouldExit() const noexcept { return exitRequested.load(); }

        // Cuts the thread's current wait short. Any thread.
        void wake() noexcept { wakeEvent.signal(); }

    private:
        friend class WorkerThread;
        std::atomic<bool> exitRequested { false };
        juce::WaitableEvent wakeEvent;
    };

    WorkerThread (const juce::String& threadName,
                  int wakeMilliseconds,
                  int stopTimeoutMilliseconds,
                  std::shared_ptr<State> state);
    ~WorkerThread();

    // Asks the loop to end and waits up to the stop time-out. True when the thread ended; false
    // when it was abandoned with its state. Later calls give the same answer at once.
    bool stop();

    // Asks the loop to end and abandons the thread with its state without waiting: for a thread
    // known to be stuck inside a plug-in. stop() then answers false at once.
    void giveUp();

private:
    class Runner;

    void askToExit();

    const int stopTimeout;
    std::unique_ptr<Runner> runner;
    bool abandoned = false;

    JUCE_DECLARE_NON_COPYABLE (WorkerThread)
};
} // namespace trelka::plugin
