#include "ReportBench.h"
#include "tests/SanitizerSlowdown.h"
#include "tests/TestAccess.h"
#include "tests/TestPluginBundle.h"

#include "jobs/OnMessageThread.h"
#include "report/ReportFolder.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <stdexcept>

using trelka::plugin::TestAccess;

namespace
{
using namespace trelka::plugin;
using trelka::test::ReportBench;
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// A step that runs until its report is cancelled.
ReportStep untilCancelled (std::atomic<bool>& entered)
{
    return { "Waiting", [&entered] (ReportRun& run)
    {
        entered = true;
        while (! run.job.isCancelled())
            juce::Thread::sleep (5);
        throw trelka::Cancelled();
    } };
}

std::vector<ReportStep> quickSteps()
{
    return { { "Quick", [] (ReportRun&) {} } };
}

TEST (Reporter, ASecondStartCancelsTheFirstWhichLeavesAMarkedFolder)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    std::atomic<bool> entered { false };
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool) { return std::vector<ReportStep> { untilCancelled (entered) }; });

    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    const auto firstStarted = Clock::now();
    ASSERT_TRUE (bench.pumpUntil ([&] { return entered.load() && millisecondsSince (firstStarted) >= 1500.0; }, 30000));

    bench.reporter().setSteps ([] (const ProgramAudio*, bool) { return quickSteps(); });
    ASSERT_TRUE (bench.start (error)) << error;
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->id, 1); // the first was never published
    bench.pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (bench.reporter().getReport()->id, 1);

    const auto folders = trelka::test::reportFolders (bench.reports.get());
    ASSERT_EQ (folders.size(), 2);
    const auto first = folders[0] == report->folder ? folders[1] : folders[0];
    EXPECT_NE (first, report->folder);
    EXPECT_EQ (incompleteMarker (first).loadFileAsString(), "cancelled during Waiting\r\n");
    EXPECT_FALSE (first.getChildFile ("report.html").exists());
    EXPECT_FALSE (first.getChildFile ("results.json").exists());
    EXPECT_FALSE (incompleteMarker (report->folder).exists());
    EXPECT_TRUE (report->page.existsAsFile());
}

// A start that fails still stops the report that ran, and leaves the reporter idle.
TEST (Reporter, AFailedStartStillEndsTheRunningReport)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    std::atomic<bool> entered { false };
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool) { return std::vector<ReportStep> { untilCancelled (entered) }; });
    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    ASSERT_TRUE (bench.pumpUntil ([&] { return entered.load(); }, 30000));
    EXPECT_EQ (bench.reporter().getStatus(), "Waiting...");

    TestAccess::slot (*bench.processor, 0).unload();
    EXPECT_FALSE (bench.start (error));
    EXPECT_EQ (error, "no plug-in loaded");
    EXPECT_FALSE (bench.reporter().isBusy());
    EXPECT_EQ (bench.reporter().getStatus(), "");
    EXPECT_EQ (bench.reporter().getReport(), nullptr);
    const auto folders = trelka::test::reportFolders (bench.reports.get());
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (incompleteMarker (folders[0]).loadFileAsString(), "cancelled during Waiting\r\n");
}

TEST (Reporter, AStepThatThrowsEndsTheReportWithItsText)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    auto afterwards = false;
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Harmonics", [] (ReportRun&) { throw std::runtime_error ("boom"); } },
                                         { "Scope", [&] (ReportRun&) { afterwards = true; } } };
    });

    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->error, "boom");
    EXPECT_EQ (report->page, juce::File());
    EXPECT_FALSE (afterwards);
    EXPECT_FALSE (report->folder.getChildFile ("report.html").exists());
    EXPECT_FALSE (report->folder.getChildFile ("results.json").exists());
    EXPECT_EQ (incompleteMarker (report->folder).loadFileAsString(), "stopped: boom\r\n");
    EXPECT_EQ (bench.reporter().getStatus(), "");
}

// A step waiting for the message thread while that thread starts a new report: the wait gives
// up at once instead of holding the start for its five seconds.
TEST (Reporter, ACancelReachesAStepWaitingForTheMessageThread)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    std::atomic<bool> outOfLoop { false };
    std::atomic<bool> waiting { false };
    std::atomic<bool> ran { false };
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Asking", [&] (ReportRun& run)
        {
            // Asks only once the test has left its message loop, which would otherwise run the call.
            while (! outOfLoop && ! run.job.isCancelled())
                juce::Thread::sleep (1);
            waiting = true;
            onMessageThread (run.job, [&ran] { ran = true; });
        } } };
    });

    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    ASSERT_TRUE (bench.pumpUntil ([&] { return bench.reporter().getStatus() == "Asking..."; }, 30000));
    outOfLoop = true;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (! waiting && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1); // without running the message loop
    ASSERT_TRUE (waiting.load());
    juce::Thread::sleep (30);

    bench.reporter().setSteps ([] (const ProgramAudio*, bool) { return quickSteps(); });
    const auto start = Clock::now();
    ASSERT_TRUE (bench.start (error)) << error;
    // The step leaves its wait within a 20 ms look at its job; one that went on waiting would
    // hold the start for its cancel time-out.
    EXPECT_LT (millisecondsSince (start), trelka::plugin::Reporter::cancelTimeoutMilliseconds / 10.0);

    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->id, 1);
    EXPECT_FALSE (ran.load()); // the call given up never ran
    const auto folders = trelka::test::reportFolders (bench.reports.get());
    ASSERT_EQ (folders.size(), 2);
    const auto first = folders[0] == report->folder ? folders[1] : folders[0];
    EXPECT_EQ (incompleteMarker (first).loadFileAsString(), "cancelled during Asking\r\n");
}

// A report stuck past the start's five seconds is given up on: the new report goes ahead, and
// when the old one comes back it stays cancelled, publishes nothing and writes nothing more
// into its own folder, let alone the new one.
TEST (Reporter, AReportGivenUpOnNeverComesBackToLife)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    std::atomic<bool> stuck { false };
    juce::WaitableEvent release;
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Stuck", [&] (ReportRun&)
        {
            stuck = true;
            release.wait (60000); // deaf to the cancel, like a plug-in busy in its own code
        } } };
    });

    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    ASSERT_TRUE (bench.pumpUntil ([&] { return stuck.load(); }, 30000));

    bench.reporter().setSteps ([] (const ProgramAudio*, bool) { return quickSteps(); });
    const auto start = Clock::now();
    ASSERT_TRUE (bench.start (error)) << error;
    EXPECT_GE (millisecondsSince (start), Reporter::cancelTimeoutMilliseconds - 10.0);
    EXPECT_EQ (bench.reporter().getStatus(), "Starting...");

    release.signal();
    const auto report = bench.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->id, 1);
    EXPECT_EQ (report->error, "");
    bench.pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (bench.reporter().getReport(), report);
    EXPECT_EQ (bench.reporter().getStatus(), "");

    const auto folders = trelka::test::reportFolders (bench.reports.get());
    ASSERT_EQ (folders.size(), 2);
    const auto first = folders[0] == report->folder ? folders[1] : folders[0];
    EXPECT_EQ (incompleteMarker (first).loadFileAsString(), "cancelled during Stuck\r\n");
    EXPECT_FALSE (first.getChildFile ("report.html").exists());
    EXPECT_FALSE (first.getChildFile ("results.json").exists());
    EXPECT_EQ (report->folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2); // page and results
}

// A plug-in that never returns from processing: the new start gives up on it after five
// seconds and the processor after ten, without deleting what the stuck thread still uses.
TEST (Reporter, AHangingPlugInIsAbandonedInTime)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "vst3:TrelkaTestHang"));
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool)
    {
        return std::vector<ReportStep> { { "Rendering", [&] (ReportRun& run)
        {
            juce::AudioBuffer<float> input (2, 4800);
            input.clear();
            run.deviceA.render (input, 0);
        } } };
    });

    // The plug-in counts the blocks that hang in it: the report's first render into its copy.
    const auto blocksHanging = trelka::test::hangingBlocksCounter();
    ASSERT_NE (blocksHanging, nullptr);
    const auto hangingBefore = blocksHanging();

    juce::String error;
    auto start = Clock::now();
    ASSERT_TRUE (bench.start (error)) << error;
    const auto firstStartTook = millisecondsSince (start);
    ASSERT_TRUE (bench.pumpUntil ([&] { return blocksHanging() > hangingBefore; }, 30000));

    // Besides the time-out, the new start does what the first did (copies of the slot's plug-in),
    // which a busy machine slows: that part of the bound is measured, not assumed. The give-up's
    // own work (a fresh thread, the wait's last step) is allowed 200 ms of the release build.
    start = Clock::now();
    EXPECT_TRUE (bench.start (error)) << error;
    const auto startTook = millisecondsSince (start);
    EXPECT_GE (startTook, Reporter::cancelTimeoutMilliseconds - 10.0);
    EXPECT_LT (startTook, Reporter::cancelTimeoutMilliseconds + 200.0 * trelka::test::sanitizerSlowdown
                              + 2.0 * firstStartTook);
    EXPECT_TRUE (bench.reporter().isBusy());

    start = Clock::now();
    bench.processor.reset();
    EXPECT_LT (millisecondsSince (start), 10500.0);

    // The process carries on: the message loop runs and a new bench reports.
    std::atomic<bool> called { false };
    juce::MessageManager::callAsync ([&called] { called = true; });
    ReportBench next;
    ASSERT_TRUE (next.load (0, "builtin:gain:0"));
    next.reporter().setSteps ([] (const ProgramAudio*, bool) { return quickSteps(); });
    ASSERT_TRUE (next.start (error)) << error;
    const auto report = next.waitForReport (0);
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->error, "");
    EXPECT_TRUE (called.load());
}

// A report on a plug-in that never comes back from processing is given up once a call into it
// has lasted the cancel time-out, without waiting for a new start: it is published with an error
// that says so, and its folder's marker says it too. The next report, on a healthy pair, runs on
// a fresh thread, and no start waits for the stuck one: each costs what it costs on a bench where
// nothing ever hung.
TEST (Reporter, AReportOnAHangingPlugInIsSetAsideAndTheNextStartsAtOnce)
{
    ReportBench bench;
    const auto rendering = []
    {
        return std::vector<ReportStep> { { "Rendering", [] (ReportRun& run)
        {
            juce::AudioBuffer<float> input (2, 4800);
            input.clear();
            run.deviceA.render (input, 0);
        } } };
    };
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool) { return rendering(); });
    // A start of a report, timed on the message thread, in milliseconds.
    const auto timedStart = [&]
    {
        juce::String error;
        const auto start = Clock::now();
        EXPECT_TRUE (bench.start (error)) << error;
        return millisecondsSince (start);
    };

    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    ASSERT_TRUE (bench.load (1, "builtin:peak:1000:1:6"));
    const auto baseline = timedStart();
    const auto first = bench.waitForReport (0);
    ASSERT_NE (first, nullptr);

    TestAccess::slot (*bench.processor, 1).unload();
    ASSERT_TRUE (bench.load (0, "vst3:TrelkaTestHang"));
    timedStart();
    const auto hung = bench.waitForReport (first->id);
    ASSERT_NE (hung, nullptr);
    // Its copy is heard against its slot's settings before any step renders.
    EXPECT_EQ (hung->error, "the plug-in hung and was set aside (Hearing the copies' settings)");
    EXPECT_EQ (hung->page, juce::File());
    EXPECT_EQ (incompleteMarker (hung->folder).loadFileAsString(),
               "stopped: the plug-in hung and was set aside (Hearing the copies' settings)\r\n");
    EXPECT_FALSE (bench.reporter().isBusy());
    EXPECT_EQ (bench.reporter().getStatus(), "");

    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    ASSERT_TRUE (bench.load (1, "builtin:peak:1000:1:6"));
    auto lastId = hung->id;
    for (int round = 0; round < 2; ++round)
    {
        const auto took = timedStart();
        std::cout << "a start of a report after one hung took " << took << " ms (" << baseline << " ms on a fresh bench)\n";
        EXPECT_LT (took, 100.0 + 2.0 * baseline);
        const auto report = bench.waitForReport (lastId);
        ASSERT_NE (report, nullptr);
        lastId = report->id;
        EXPECT_EQ (report->error, "");
        EXPECT_TRUE (report->page.existsAsFile());
    }
}

// Destroying the processor while a report runs ends the report without publishing it.
TEST (Reporter, TheProcessorStopsARunningReport)
{
    ReportBench bench;
    ASSERT_TRUE (bench.load (0, "builtin:gain:-6"));
    std::atomic<bool> entered { false };
    bench.reporter().setSteps ([&] (const ProgramAudio*, bool) { return std::vector<ReportStep> { untilCancelled (entered) }; });
    juce::String error;
    ASSERT_TRUE (bench.start (error)) << error;
    ASSERT_TRUE (bench.pumpUntil ([&] { return entered.load(); }, 30000));

    const auto start = Clock::now();
    bench.processor.reset();
    EXPECT_LT (millisecondsSince (start), 1000.0);
    const auto folders = trelka::test::reportFolders (bench.reports.get());
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (incompleteMarker (folders[0]).loadFileAsString(), "cancelled during Waiting\r\n");
}
} // namespace
