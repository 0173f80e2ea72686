#include "jobs/WorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using trelka::plugin::WorkerThread;
using Clock = std::chrono::steady_clock;

constexpr int stopTimeoutMs = 1000;
// How long a test waits for the thread's own event: a busy machine may keep it from a core.
constexpr int generousMs = 60000;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct CountingState : WorkerThread::State
{
    void step() override
    {
        ++passes;
        passed.signal();
    }

    std::atomic<int> passes { 0 };
    juce::WaitableEvent passed;
};

// Stands in for a plug-in instance the state owns: it notes when it is deleted.
struct Owned
{
    explicit Owned (std::atomic<bool>& deletedFlag) : deleted (deletedFlag) {}
    ~Owned() { deleted = true; }
    std::atomic<bool>& deleted;
};

// A job stuck inside a plug-in until the test lets it go; it then writes to its state, as a
// job coming back from the plug-in would.
struct HangingState : WorkerThread::State
{
    explicit HangingState (std::atomic<bool>& deletedFlag) : instance (std::make_unique<Owned> (deletedFlag)) {}

    void step() override
    {
        entered.signal();
        release.wait (-1);
        cameBack = true;
    }

    std::unique_ptr<Owned> instance;
    juce::WaitableEvent entered, release;
    std::atomic<bool> cameBack { false };
};

TEST (WorkerThread, RunsAPassOnEveryWakeAndAfterEveryWaitAndStopsAtOnce)
{
    auto woken = std::make_shared<CountingState>();
    auto idle = std::make_shared<CountingState>();
    std::weak_ptr<CountingState> wokenWatch = woken;
    {
        WorkerThread wokenThread ("Test woken", 60000, stopTimeoutMs, woken);
        WorkerThread idleThread ("Test idle", 5, stopTimeoutMs, idle);

        woken->wake();
        ASSERT_TRUE (woken->passed.wait (generousMs));
        EXPECT_EQ (woken->passes.load(), 1); // no pass without a wake while the interval is long

        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (idle->passed.wait (generousMs));

        // Stopped, the thread leaves its minute-long wait at once: well within the time-out.
        const auto start = Clock::now();
        EXPECT_TRUE (wokenThread.stop());
        EXPECT_LT (millisecondsSince (start), stopTimeoutMs);
        EXPECT_TRUE (wokenThread.stop());
        EXPECT_TRUE (woken->threadShouldExit());
    }
    woken.reset();
    EXPECT_TRUE (wokenWatch.expired());
}

TEST (WorkerThread, AbandonsAStuckThreadWithItsStateAfterTheTimeout)
{
    static std::atomic<bool> deleted { false };
    auto state = std::make_shared<HangingState> (deleted);
    std::weak_ptr<HangingState> watch = state;

    auto worker = std::make_unique<WorkerThread> ("Test hanging", 60000, stopTimeoutMs, state);
    state->wake();
    ASSERT_TRUE (state->entered.wait (generousMs));

    // The thread hangs for ever: stop gives up at its time-out, not much later (not twice).
    const auto start = Clock::now();
    EXPECT_FALSE (worker->stop());
    const auto elapsed = millisecondsSince (start);
    EXPECT_GE (elapsed, stopTimeoutMs - 10);
    EXPECT_LT (elapsed, 2 * stopTimeoutMs);
    EXPECT_FALSE (worker->stop());

    worker.reset();
    state.reset();
    ASSERT_FALSE (watch.expired());
    EXPECT_FALSE (deleted.load());

    // The job comes back from the plug-in: everything it touches is still there, and it stays.
    auto stillThere = watch.lock();
    stillThere->release.signal();
    for (int i = 0; i < generousMs / 5 && ! stillThere->cameBack; ++i)
        juce::Thread::sleep (5);
    EXPECT_TRUE (stillThere->cameBack.load());
    stillThere.reset();
    juce::Thread::sleep (50);
    EXPECT_FALSE (watch.expired());
    EXPECT_FALSE (deleted.load());
}

// A thread known to be stuck is given up at once, without the stop's wait: the stuck job keeps
// its state, and the worker's later stop answers at once.
TEST (WorkerThread, GiveUpAbandonsAStuckThreadWithoutWaiting)
{
    static std::atomic<bool> deleted { false };
    auto state = std::make_shared<HangingState> (deleted);
    std::weak_ptr<HangingState> watch = state;

    WorkerThread worker ("Test given up", 60000, stopTimeoutMs, state);
    state->wake();
    ASSERT_TRUE (state->entered.wait (generousMs));

    auto start = Clock::now();
    worker.giveUp();
    EXPECT_TRUE (state->threadShouldExit());
    EXPECT_FALSE (worker.stop());
    EXPECT_LT (millisecondsSince (start), stopTimeoutMs / 2.0); // neither call waited for the thread

    state.reset();
    auto stillThere = watch.lock();
    ASSERT_NE (stillThere, nullptr);
    stillThere->release.signal();
    for (int i = 0; i < generousMs / 5 && ! stillThere->cameBack; ++i)
        juce::Thread::sleep (5);
    EXPECT_TRUE (stillThere->cameBack.load());
    EXPECT_FALSE (deleted.load());
}

// Its own function, so that the sanitizer check can name the allocation it leaks on purpose.
[[gnu::noinline]] std::unique_ptr<Owned> abandonedOnPurpose (std::atomic<bool>& deleted)
{
    return std::make_unique<Owned> (deleted);
}

TEST (WorkerThread, AbandonedInstancesAreNeverDeleted)
{
    std::atomic<bool> deleted { false };
    auto owner = abandonedOnPurpose (deleted);
    trelka::plugin::abandon (owner);
    EXPECT_EQ (owner, nullptr);
    EXPECT_FALSE (deleted.load());
}
} // namespace
