/*
 * Checks how a call handed from a worker thread to the message thread ends: given up by a cancel
 * while queued, finished once running, or left by an exception. Each test body plays the message
 * thread, so a worker's function can run only while the test pumps. The worker records its ending
 * in an Outcome, and the test pumps until that is over, joins, then reads it.
 */
#include "jobs/OnMessageThread.h"

#include "engine/TestDevices.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace
{
using trelka::plugin::onMessageThread;
using Clock = std::chrono::steady_clock;
using trelka::test::pumpUntil;

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

// How a worker's call ended.
struct Outcome
{
    std::atomic<bool> returned { false };
    std::atomic<bool> cancelled { false };
    juce::String error;
    Clock::time_point end;
    std::atomic<bool> over { false };
};

// The thread keeps references to job and outcome, so both must outlive it: each test joins before
// they go out of scope.
std::thread callFromWorker (const trelka::JobControl& job, std::function<void()> function, Outcome& outcome)
{
    return std::thread ([&job, function = std::move (function), &outcome]
    {
        try
        {
            onMessageThread (job, function);
            outcome.returned = true;
        }
        catch (const trelka::Cancelled&)
        {
            outcome.cancelled = true;
        }
        catch (const std::exception& e)
        {
            outcome.error = e.what();
        }
        outcome.end = Clock::now();
        // Set last: error and end are not atomic, and a reader that has seen this flag may read
        // them.
        outcome.over = true;
    });
}

TEST (OnMessageThread, AQueuedCallIsGivenUpSoonAfterTheCancelAndNeverRuns)
{
    trelka::test::CancelFlag job;
    std::atomic<bool> ran { false };
    Outcome outcome;

    // The message thread stays busy (this thread does not pump) while the call waits in the queue.
    auto worker = callFromWorker (job, [&ran] { ran = true; }, outcome);
    // Gives the worker time to queue its call before the cancel comes.
    juce::Thread::sleep (50);
    const auto cancelTime = Clock::now();
    job.cancelled = true;
    for (int i = 0; i < trelka::test::generousWaitMs / 5 && ! outcome.over; ++i)
        juce::Thread::sleep (5);
    // Read before any pumping, so a call that ends only once the loop runs counts as not given up.
    const auto gaveUp = outcome.over.load();
    pumpUntil ([&] { return outcome.over.load(); }); // lets a wrong implementation end, too
    worker.join();

    EXPECT_TRUE (gaveUp);
    EXPECT_TRUE (outcome.cancelled.load());
    // The worker looks at its job every 20 ms; a wait ten times as long is not "soon".
    EXPECT_LT (millisecondsBetween (cancelTime, outcome.end), 10 * 20.0);

    // Delivers whatever is still queued; a function left there would set ran now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (ran.load());
}

TEST (OnMessageThread, AFunctionAlreadyRunningIsWaitedFor)
{
    trelka::test::CancelFlag job;
    juce::WaitableEvent started;
    std::atomic<bool> finished { false };
    Outcome outcome;

    auto worker = callFromWorker (job, [&]
    {
        started.signal();
        juce::Thread::sleep (200);
        finished = true;
    }, outcome);
    // Cancels only after the function has signalled its start, within the 200 ms it then sleeps.
    std::thread canceller ([&] { started.wait (trelka::test::generousWaitMs); job.cancelled = true; });

    pumpUntil ([&] { return outcome.over.load(); });
    worker.join();
    canceller.join();

    EXPECT_TRUE (finished.load());
    EXPECT_TRUE (outcome.returned.load());
    EXPECT_FALSE (outcome.cancelled.load());
}

TEST (OnMessageThread, AnExceptionOfTheFunctionReachesTheWorker)
{
    trelka::test::CancelFlag job;
    Outcome outcome;

    auto worker = callFromWorker (job, [] { throw std::runtime_error ("the plug-in refused"); }, outcome);
    pumpUntil ([&] { return outcome.over.load(); });
    worker.join();

    EXPECT_EQ (outcome.error, "the plug-in refused");
    EXPECT_FALSE (outcome.returned.load());

    // The message loop goes on serving calls.
    std::atomic<bool> ran { false };
    // A fresh Outcome, since the first one's over is already true and would end the pumping at
    // once.
    Outcome next;
    auto second = callFromWorker (job, [&ran] { ran = true; }, next);
    pumpUntil ([&] { return next.over.load(); });
    second.join();
    EXPECT_TRUE (ran.load());
    EXPECT_TRUE (next.returned.load());
}

TEST (OnMessageThread, OnTheMessageThreadItJustRuns)
{
    trelka::test::CancelFlag job;
    // Cancelled beforehand, yet the function must still run, as nothing is queued or waited for
    // here.
    job.cancelled = true;
    bool ran = false;
    onMessageThread (job, [&ran] { ran = true; });
    EXPECT_TRUE (ran);

    EXPECT_THROW (onMessageThread (job, [] { throw std::runtime_error ("direct"); }), std::runtime_error);
}
} // namespace
