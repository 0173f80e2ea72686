#pragma once

#include "engine/JobControl.h"
#include "jobs/PluginCallWatch.h"
#include "jobs/WorkerThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace trelka::plugin
{
/*  The thread of a worker that runs one job at a time for the message thread, a new job cancelling
    the one before: the inspector and the report thread.

    A job may hang inside a plug-in. The worker then gives it up with its thread: the job is
    abandoned with the instances it holds (never deleted), the thread with its state (see
    WorkerThread), and a fresh thread serves the next job at once, so one plug-in that hangs
    costs its own instances and nothing more. The worker gives up
    - when a cancel has waited the cancel time-out for the job to end, and
    - without any cancel, once the job has stayed inside one call into its plug-in (its `calls`
      watch) for as long: the owner is told through onHang, so that it can say so instead of
      showing the job's progress for ever.

    A job belongs to the message thread (the worker's current job); the thread only borrows it,
    from taking it until it is finished. Whatever the job publishes goes into a store of its
    owner's that the runner function holds: an abandoned thread keeps it, and a job publishes
    only while it is not cancelled, checked under that store's lock.
*/
class OneJobWorker final : private juce::Timer
{
public:
    class Job : public trelka::JobControl
    {
    public:
        bool isCancelled() const override { return cancelled.load(); }

        // Held by the job's devices and hosts around each call into its plug-in.
        PluginCallWatch calls;

    private:
        friend class OneJobWorker;
        std::atomic<bool> cancelled { false };
        std::atomic<bool> finished { false }; // set by the thread after its last touch
    };

    // Runs a job on the worker's thread, start to end.
    using Runner = std::function<void (Job&)>;

    OneJobWorker (const juce::String& threadName, int wakeMilliseconds, int cancelTimeoutMilliseconds,
                  int stopTimeoutMilliseconds, Runner runner);

    // Cancels the current job and stops the thread; a thread that does not stop in time is
    // abandoned with the job it may still use.
    ~OneJobWorker() override;

    // Message thread. Cancels the current job (see cancel), then queues this one.
    void start (std::unique_ptr<Job> job);

    // Message thread. Cancels the current job and waits up to the cancel time-out for its end;
    // a job that does not end by then is given up with its thread.
    void cancel();

    // True from a start until its job has ended, queued time included.
    bool isBusy() const;

    // Message thread: the current job hung in its plug-in and was given up. The job is the
    // abandoned one, still readable, never deleted.
    std::function<void (const Job&)> onHang;

    // How often the message thread looks for a job stuck in its plug-in.
    static constexpr int hangPollMilliseconds = 100;

private:
    class Lane;

    void timerCallback() override;
    void giveUp();
    void startThread();

    const juce::String name;
    const int wakeInterval;
    const int cancelTimeout;
    const int stopTimeout;
    const Runner run;
    std::shared_ptr<Lane> lane;
    std::unique_ptr<WorkerThread> thread;
    std::unique_ptr<Job> current; // the job last started

    JUCE_DECLARE_NON_COPYABLE (OneJobWorker)
};
} // namespace trelka::plugin
