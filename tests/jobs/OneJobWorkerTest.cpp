#include "jobs/OneJobWorker.h"

#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using trelka::plugin::OneJobWorker;
using trelka::plugin::PluginCallWatch;
using Clock = std::chrono::steady_clock;

constexpr int cancelTimeoutMs = 400;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// A job that goes into its "plug-in" (a call held under its watch) and stays there until the
// test lets it go, deaf to its cancel; or, with `hangs` false, ends at once.
struct Job : OneJobWorker::Job
{
    explicit Job (bool hangsInside) : hangs (hangsInside) {}

    void run()
    {
        if (hangs)
        {
            const PluginCallWatch::Call call (&calls);
            entered.signal();
            release.wait (-1);
        }
        ran = true;
    }

    const bool hangs;
    juce::WaitableEvent entered, release;
    std::atomic<bool> ran { false };
};

// Its own function, so that the sanitizer check can name the jobs the tests abandon on purpose.
[[gnu::noinline]] std::unique_ptr<Job> abandonedOnPurposeOrNot (bool hangs)
{
    return std::make_unique<Job> (hangs);
}

struct Worker
{
    Worker()
    {
        worker.onHang = [this] (const OneJobWorker::Job& job) { hung = &job; };
    }

    // Starts a job, the worker keeping it; the job, and how long the start took.
    std::pair<Job*, double> start (bool hangs)
    {
        auto job = abandonedOnPurposeOrNot (hangs);
        auto* started = job.get();
        const auto begin = Clock::now();
        worker.start (std::move (job));
        return { started, millisecondsSince (begin) };
    }

    OneJobWorker worker { "Test one job", 20, cancelTimeoutMs, 1000,
                          [] (OneJobWorker::Job& job) { static_cast<Job&> (job).run(); } };
    const OneJobWorker::Job* hung = nullptr;
};

// A job that stays inside its plug-in for the cancel time-out is given up without any start
// waiting for it: the owner hears of it, the job is never deleted, and the next job runs at
// once on a fresh thread, its start waiting for nobody.
TEST (OneJobWorker, AJobStuckInItsPlugInIsGivenUpAndTheNextRunsAtOnce)
{
    Worker bench;
    const auto [stuck, firstStart] = bench.start (true);
    ASSERT_TRUE (stuck->entered.wait (trelka::test::generousWaitMs));
    EXPECT_TRUE (bench.worker.isBusy());

    const auto begin = Clock::now();
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return bench.hung != nullptr; }));
    EXPECT_GE (millisecondsSince (begin), cancelTimeoutMs - OneJobWorker::hangPollMilliseconds);
    EXPECT_EQ (bench.hung, stuck);
    EXPECT_TRUE (stuck->isCancelled());
    EXPECT_FALSE (bench.worker.isBusy());

    const auto [next, took] = bench.start (false);
    EXPECT_LT (took, cancelTimeoutMs / 2.0); // the stuck job is not waited for
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return ! bench.worker.isBusy(); }));
    EXPECT_TRUE (next->ran.load());

    // The stuck job comes back: it finds itself whole, and changes nothing.
    stuck->release.signal();
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return stuck->ran.load(); }));
    EXPECT_FALSE (bench.worker.isBusy());
}

// A cancel that waits the cancel time-out for a job that does not end gives the job up with
// its thread: the next job runs at once, though the stuck one never came back.
TEST (OneJobWorker, ACancelThatTimesOutGivesTheJobUpWithItsThread)
{
    Worker bench;
    const auto [stuck, firstStart] = bench.start (true);
    ASSERT_TRUE (stuck->entered.wait (trelka::test::generousWaitMs));

    const auto [next, took] = bench.start (false); // before the hang could be noticed
    EXPECT_GE (took, cancelTimeoutMs - 1.0);
    EXPECT_LT (took, 2.0 * cancelTimeoutMs);
    EXPECT_EQ (bench.hung, nullptr); // a cancel that gave up tells nobody: the start goes on
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return next->ran.load(); }));

    stuck->release.signal();
    ASSERT_TRUE (trelka::test::pumpUntil ([&] { return stuck->ran.load(); }));
}
} // namespace
