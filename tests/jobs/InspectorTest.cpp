#include "InspectorBench.h"
#include "tests/TestAccess.h"

#include <gtest/gtest.h>

#include <regex>

using trelka::plugin::TestAccess;

namespace
{
using trelka::test::InspectedInstance;
using trelka::test::InspectorBench;

TEST (Inspector, WithoutAPlugInInSlotAStartsNothingAndKeepsThePreviousResult)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("builtin:gain:0"));
    const auto previous = bench.run (0);
    ASSERT_NE (previous, nullptr);

    TestAccess::slot (bench.processor, 0).unload();
    for (const auto mode : { 0, 1 })
    {
        juce::String error;
        EXPECT_FALSE (TestAccess::inspector (bench.processor).start (mode, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(),
                                                       48000.0, 512, error));
        EXPECT_EQ (error, "no plug-in loaded");
        EXPECT_FALSE (bench.processor.getInspector().isBusy());
    }
    EXPECT_EQ (bench.processor.getInspector().getResult (0), previous);
    EXPECT_EQ (bench.processor.getInspector().getResult (1), nullptr);
}

TEST (Inspector, APlugInThatRefusesAnotherInstanceLeavesNoneBehind)
{
    // The checks need five instances; the last refused one is the fifth, for the block sizes
    // and the NaN input.
    struct Case
    {
        int allowed;
        juce::String refusal, error;
    };
    const Case cases[] = {
        { 2, {}, "the plug-in refused another instance" },
        { 2, "no licence for a second copy", "no licence for a second copy" },
        { 4, {}, "the plug-in refused another instance" },
    };

    for (const auto& c : cases)
    {
        InspectorBench bench;
        ASSERT_TRUE (bench.load ("inspected:wire"));
        const auto before = InspectedInstance::alive.load();
        bench.fixtures->allowed = c.allowed;
        bench.fixtures->refusal = c.refusal;

        juce::String error;
        EXPECT_FALSE (TestAccess::inspector (bench.processor).start (0, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(),
                                                       48000.0, 512, error));
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (InspectedInstance::alive.load(), before);
        EXPECT_FALSE (bench.processor.getInspector().isBusy());
    }
}

TEST (Inspector, IdsRiseAcrossModesAndEachModeKeepsItsOwnResult)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("builtin:gain:0"));

    const auto checks = bench.run (0);
    const auto load = bench.run (1);
    const auto analyser = bench.run (2);
    ASSERT_NE (checks, nullptr);
    ASSERT_NE (load, nullptr);
    ASSERT_NE (analyser, nullptr);

    EXPECT_EQ (checks->id, 1);
    EXPECT_EQ (load->id, 2);
    EXPECT_EQ (analyser->id, 3);
    EXPECT_EQ (bench.processor.getInspector().getResult (0), checks);
    EXPECT_EQ (bench.processor.getInspector().getResult (1), load);

    EXPECT_EQ (checks->mode, 0);
    EXPECT_EQ (checks->pluginName, "Reference Gain");
    EXPECT_EQ (load->mode, 1);
    EXPECT_EQ (load->load.size(), 3u);
    EXPECT_TRUE (load->lines.empty());
    EXPECT_EQ (analyser->mode, 2);
    EXPECT_EQ (analyser->pluginName, "the Trelka's analyser");
    EXPECT_EQ (analyser->lines.size(), 10u);
    for (const auto& result : { checks, load, analyser })
    {
        EXPECT_TRUE (result->error.isEmpty()) << result->error;
        EXPECT_GT (result->seconds, 0.0);
        EXPECT_EQ (result->sampleRate, 48000.0);
    }
    EXPECT_TRUE (bench.processor.getInspector().getStatus().isEmpty());
}

TEST (Inspector, IsBusyFromTheStartUntilTheJobHasEnded)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("builtin:gain:0"));
    juce::String error;
    ASSERT_TRUE (TestAccess::inspector (bench.processor).start (0, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(),
                                                  48000.0, 512, error));
    // Queued, not yet taken by the thread: the message loop has not run.
    EXPECT_TRUE (bench.processor.getInspector().isBusy());
    EXPECT_EQ (bench.processor.getInspector().getStatus(), "Starting...");
    EXPECT_TRUE (bench.waitUntilIdle());
    EXPECT_NE (bench.processor.getInspector().getResult (0), nullptr);
}

TEST (Inspector, ASecondStartCancelsTheFirstJobWhichPublishesNothing)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("builtin:gain:0"));
    const auto first = bench.run (2);
    ASSERT_NE (first, nullptr);

    juce::String error;
    auto& inspector = TestAccess::inspector (bench.processor);
    ASSERT_TRUE (inspector.start (0, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(), 48000.0, 512, error));
    ASSERT_TRUE (inspector.start (0, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(), 44100.0, 512, error));
    ASSERT_TRUE (bench.waitUntilIdle());

    const auto second = inspector.getResult (0);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->id, first->id + 1);
    EXPECT_EQ (second->sampleRate, 44100.0);
}

TEST (Inspector, TheLoadJobUsesOneInstanceAndLeavesItAtTheJobsRateAndBlockSize)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("inspected:wire"));
    const auto before = InspectedInstance::alive.load();
    ASSERT_NE (bench.run (1, 44100.0, 256), nullptr);
    EXPECT_EQ (InspectedInstance::alive.load(), before + 1);
    EXPECT_EQ (bench.fixtures->last->preparedRate, 44100.0);
    EXPECT_EQ (bench.fixtures->last->preparedBlock, 256);
}

TEST (Inspector, DestroyingTheBenchInTheMiddleOfAJobCancelsIt)
{
    auto destroyed = juce::Time::getMillisecondCounter();
    {
        InspectorBench bench;
        // Spending half of every block's duration, the load table of this plug-in takes well over
        // ten seconds: only a cancelled job ends in time.
        ASSERT_TRUE (bench.load ("inspected:spin"));
        juce::String error;
        ASSERT_TRUE (TestAccess::inspector (bench.processor).start (1, &TestAccess::slot (bench.processor, 0),
                                                      bench.processor.getFormatManager(), 48000.0, 512, error));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // well inside the job
        EXPECT_TRUE (bench.processor.getInspector().isBusy());
        destroyed = juce::Time::getMillisecondCounter();
    }
    // A cancelled job stops within a block; a job that went on would hold the destructor for
    // the whole time-out of its cancel.
    EXPECT_LT (juce::Time::getMillisecondCounter() - destroyed,
               static_cast<juce::uint32> (trelka::plugin::Inspector::cancelTimeoutMilliseconds));
}

// Only automatable parameters count, and only the first 24 of them are jumped; none of its
// parameters changes the sound, so none is evidence of smoothing.
TEST (Inspector, SmoothParametersTestsTwentyFourAndCountsTheRest)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("inspected:many"));
    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->lines.size(), 11u);
    EXPECT_EQ (result->lines[9].status, trelka::plugin::CheckStatus::notApplicable);
    EXPECT_EQ (result->lines[9].detail, "no parameter changes the 997 Hz sine at these settings: 24 parameters jumped (6 more not tested)");
}

// The block-size check allows differences up to -100 dB. A mark of level a at every block start
// differs between blocks of 512 and the check's list by a, give or take half a float step of the
// ±0.25 noise it is added to (±1.5e-8: ±0.13 dB at -120 dB, nothing visible at -90 dB).
TEST (Inspector, BlockSizesMayChangeTheOutputByUpToMinus100dB)
{
    struct Case
    {
        const char* plugin;
        trelka::plugin::CheckStatus status;
        const char* detail;
    };
    const Case cases[] = {
        { "inspected:blocky-120", trelka::plugin::CheckStatus::passed,
          "^blocks of 1 to 1024 samples: differ by up to -(119\\.9|120\\.[01]) dBFS, 10[78]\\.\\d dB under the output's peak$" },
        { "inspected:blocky-90", trelka::plugin::CheckStatus::failed,
          "^blocks of 1 to 1024 samples change the output by up to -90\\.0 dBFS, 7[78]\\.\\d dB under the output's peak$" },
    };

    for (const auto& c : cases)
    {
        InspectorBench bench;
        ASSERT_TRUE (bench.load (c.plugin));
        const auto result = bench.run (0);
        ASSERT_NE (result, nullptr);
        ASSERT_EQ (result->lines.size(), 11u) << result->error;
        const auto& line = result->lines[3];
        EXPECT_EQ (line.name, "Independent of the block size");
        EXPECT_EQ (line.status, c.status) << line.detail;
        EXPECT_TRUE (std::regex_match (line.detail.toStdString(), std::regex (c.detail))) << line.detail;
    }
}

// A plug-in whose state counts its saves sounds the same restored, but never saves back the
// bytes it was given.
TEST (Inspector, AStateThatChangesWithEverySaveIsTold)
{
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("inspected:counter"));
    const auto result = bench.run (0);
    ASSERT_NE (result, nullptr);
    ASSERT_EQ (result->lines.size(), 11u);
    EXPECT_EQ (result->lines[4].status, trelka::plugin::CheckStatus::passed);
    EXPECT_EQ (result->lines[4].detail, "the saved state gives the same sound, though it saves back differently");
}

// A job stuck inside its plug-in outlives the next start's wait: it is given up on, keeps its
// instance for ever, and neither carries on nor publishes once it comes back.
TEST (Inspector, AJobGivenUpOnIsNeverRevivedAndNeverPublishes)
{
    InspectedInstance::release.reset();
    InspectorBench bench;
    ASSERT_TRUE (bench.load ("inspected:hang")); // the slot's own instance never plays here

    auto& inspector = TestAccess::inspector (bench.processor);
    juce::String error;
    ASSERT_TRUE (inspector.start (1, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(), 48000.0, 512, error));
    auto* stuck = bench.fixtures->last;
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (InspectedInstance::hanging == 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_EQ (InspectedInstance::hanging.load(), 1);

    ASSERT_TRUE (bench.load ("inspected:wire"));
    const auto aliveBefore = InspectedInstance::alive.load();
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (inspector.start (1, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(), 48000.0, 512, error));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, static_cast<juce::uint32> (trelka::plugin::Inspector::cancelTimeoutMilliseconds - 50));
    EXPECT_EQ (InspectedInstance::alive.load(), aliveBefore + 1); // the stuck one is not deleted
    EXPECT_TRUE (inspector.isBusy());

    InspectedInstance::release.signal();
    ASSERT_TRUE (bench.waitUntilIdle());
    EXPECT_EQ (stuck->blocks.load(), 1); // it left at the next block instead of carrying on
    const auto result = inspector.getResult (1);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->id, 1);
    EXPECT_EQ (result->pluginName, "Inspected wire");
}
// TrelkaTestHangOffline never comes back once it renders offline: the checks pass their first
// steps and hang at the offline rendering. The inspector gives the job up once it has been inside
// one call into the plug-in for the cancel time-out, without waiting for a new start, and
// publishes that as the result; the next plug-in is then checked on a fresh thread, and no start
// waits for the stuck one: each costs what it costs on a bench where nothing ever hung.
TEST (Inspector, APlugInThatHangsInTheChecksIsSetAsideAndTheNextIsCheckedAtOnce)
{
    InspectorBench bench;
    auto& inspector = TestAccess::inspector (bench.processor);
    // A start of the checks of slot A, timed on the message thread, in milliseconds.
    const auto timedStart = [&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (inspector.start (0, &TestAccess::slot (bench.processor, 0), bench.processor.getFormatManager(), 48000.0, 512, bench.error))
            << bench.error;
        return juce::Time::getMillisecondCounterHiRes() - start;
    };

    ASSERT_TRUE (bench.load ("builtin:gain:0"));
    const auto baseline = timedStart();
    ASSERT_TRUE (bench.waitUntilIdle());

    ASSERT_TRUE (bench.load ("vst3:TrelkaTestHangOffline"));
    const auto hung = bench.run (0);
    ASSERT_NE (hung, nullptr);
    EXPECT_EQ (hung->error, "the plug-in hung and was set aside (Offline rendering)");
    EXPECT_TRUE (hung->lines.empty());
    EXPECT_EQ (hung->pluginName, bench.processor.getSlot (0).getName());
    EXPECT_FALSE (inspector.isBusy());
    EXPECT_EQ (inspector.getStatus(), "");

    ASSERT_TRUE (bench.load ("builtin:gain:0"));
    for (int round = 0; round < 2; ++round)
    {
        const auto took = timedStart();
        std::cout << "a start of the checks after a job hung took " << took << " ms (" << baseline << " ms on a fresh bench)\n";
        EXPECT_LT (took, 100.0 + 2.0 * baseline);
        ASSERT_TRUE (bench.waitUntilIdle());
        const auto result = inspector.getResult (0);
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->error, "");
        EXPECT_EQ (result->lines.size(), 11u);
        EXPECT_EQ (result->pluginName, "Reference Gain");
    }
}
} // namespace
