#include "catalogue/BundleScan.h"
#include "scanner/TestBundles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <thread>

namespace
{
using trelka::plugin::BundleScanOptions;
using trelka::plugin::problemForExitCode;
using trelka::plugin::scanBundle;

TEST (BundleScanProblems, OnlyTheBenchsOwnFaultsAreTheBenchs)
{
    const std::pair<juce::String, bool> cases[] = {
        { problemForExitCode (4), true },
        { problemForExitCode (4, true), false }, // a module's own exit (4) while it was opened
        { "the scanner does not start", true },
        { "the temporary folder is missing", true },
        { problemForExitCode (2), false },
        { problemForExitCode (3), false },
        { problemForExitCode (0), false },
        { "does not answer within 30 s", false },
        { "stopped", false },
        { "", false },
        { "The scanner does not start", false }, // the texts are the bench's own, compared exactly
    };
    for (const auto& [problem, benchs] : cases)
        EXPECT_EQ (trelka::plugin::isBenchProblem (problem), benchs) << problem;
}

TEST (BundleScanProblems, EachExitCodeHasItsText)
{
    const struct
    {
        int code;
        bool endedWhileOpening; // the scanner's empty mark was left
        const char* text;
    } cases[] = {
        { 2, false, "holds no plug-in this host can open" },
        { 4, false, "the scanner could not write its result" },
        { 0, false, "crashes when it opens (code 0)" },
        { 3, false, "crashes when it opens (code 3)" },
        { 1, false, "crashes when it opens (code 1)" },
        { 128 + 9, false, "crashes when it opens (code 89)" },   // killed
        { 128 + 11, false, "crashes when it opens (code 8b)" },  // segmentation fault nobody caught
        { 255, false, "crashes when it opens (code ff)" },
        // The module ended the process while it was opened, with whatever code it chose.
        { 4, true, "crashes when it opens (code 4)" },
        { 2, true, "crashes when it opens (code 2)" },
        { 3, true, "crashes when it opens (code 3)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (problemForExitCode (c.code, c.endedWhileOpening), c.text) << c.code;
}

// Every scan runs with its own temporary folder, so a file the scan leaves behind shows up.
class BundleScan : public ::testing::Test
{
protected:
    TestBundles bundles;
    juce::File temporary = bundles.getFolder().getChildFile ("tmp");
    juce::StringArray statuses;
    std::vector<juce::PluginDescription> found;
    juce::String problem;

    void SetUp() override { temporary.createDirectory(); }

    void TearDown() override
    {
        EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        // No scanner process is left, running or unreaped.
        EXPECT_EQ (waitpid (-1, nullptr, WNOHANG), -1);
    }

    // A real scan ends well within twenty seconds also on a busy machine.
    BundleScanOptions options (const juce::String& scanner, int timeOutMs = 20000)
    {
        BundleScanOptions o;
        o.scanner = juce::File (scanner);
        o.temporaryFolder = temporary;
        o.timeOutMs = timeOutMs;
        o.reportStatus = [this] (const juce::String& status) { statuses.add (status); };
        return o;
    }

    bool scan (const juce::File& bundle, const BundleScanOptions& o)
    {
        found.clear();
        problem.clear();
        return scanBundle (bundle, found, problem, o);
    }
};

TEST_F (BundleScan, ReadsEveryPluginOfTheBundleTheScannerWrote)
{
    // The document also lists a plug-in of another bundle and one of another format: not this
    // bundle's VST3 types, so they are dropped.
    ASSERT_TRUE (scan (bundles.bundle ("Good"), options (TRELKA_FAKE_SCANNER)));
    EXPECT_TRUE (problem.isEmpty());
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].name, "Alpha");
    EXPECT_EQ (found[0].pluginFormatName, "VST3");
    EXPECT_EQ (found[0].fileOrIdentifier, bundles.bundle ("Good").getFullPathName());
    EXPECT_EQ (found[0].uniqueId, 0x1f); // JUCE keeps the id in hexadecimal
    EXPECT_FALSE (found[0].isInstrument);
    EXPECT_EQ (found[1].name, "Beta");
    EXPECT_TRUE (found[1].isInstrument);
    EXPECT_TRUE (statuses.isEmpty());

    // Appends to what the caller already holds.
    ASSERT_TRUE (scanBundle (bundles.bundle ("Good"), found, problem, options (TRELKA_FAKE_SCANNER)));
    EXPECT_EQ (found.size(), 4u);
}

TEST_F (BundleScan, AScannerWithoutAUsableResultGivesTheProblemOfItsExitCode)
{
    const std::pair<const char*, juce::String> cases[] = {
        { "NoPluginChild", "crashes when it opens (code 0)" },
        { "NoFile", "crashes when it opens (code 0)" },
        { "Malformed", "crashes when it opens (code 0)" },
        { "Foreign", "crashes when it opens (code 0)" }, // only other bundles' or formats' types
        { "Deep", "crashes when it opens (code 0)" },    // nested deeper than the reader takes
        { "Looping", "crashes when it opens (code 0)" },
        { "CutCharacter", "crashes when it opens (code 0)" },
        // A document is not read unless the scanner says it found something.
        { "Exit-2", "holds no plug-in this host can open" },
        { "Exit-3", "crashes when it opens (code 3)" },
        { "Exit-4", "the scanner could not write its result" },
        { "Exit-42", "crashes when it opens (code 2a)" },
        { "Signal-6", "crashes when it opens (code 86)" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        std::vector<juce::PluginDescription> held (1); // what the caller held stays as it was
        problem.clear();
        EXPECT_FALSE (scanBundle (bundles.bundle (name), held, problem, options (TRELKA_FAKE_SCANNER)));
        EXPECT_EQ (problem, text);
        EXPECT_EQ (held.size(), 1u);
        EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (BundleScan, TheRealScannerReadsAGoodBundle)
{
    const auto bundle = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3");
    ASSERT_TRUE (scan (bundle, options (TRELKA_SCANNER)));
    EXPECT_TRUE (problem.isEmpty());
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].pluginFormatName, "VST3");
    EXPECT_EQ (found[0].fileOrIdentifier, bundle.getFullPathName());
    EXPECT_EQ (found[0].name, "TrelkaTestPlugin");
}

TEST_F (BundleScan, TheRealScannerOnBundlesThatFail)
{
    const std::pair<juce::File, juce::String> cases[] = {
        { bundles.emptyFolder ("Empty"), "holds no plug-in this host can open" },
        { bundles.plainFile ("Plain"), "holds no plug-in this host can open" },
        { bundles.bundle ("Missing"), "holds no plug-in this host can open" },
        { bundles.withModule ("NoFactory"), "holds no plug-in this host can open" },
        { bundles.withModule ("NullWrite"), "crashes when it opens (code 3)" },
        { bundles.withModule ("Abort"), "crashes when it opens (code 3)" },
        { bundles.withModule ("Throw"), "crashes when it opens (code 3)" },
        { bundles.withModule ("StaticCrash"), "crashes when it opens (code 3)" },
        { bundles.withModule ("ExitZero"), "crashes when it opens (code 0)" },
        // Its 4 is the module's, not the scanner's write failure: the bundle's own problem.
        { bundles.withModule ("ExitFour"), "crashes when it opens (code 4)" },
        { bundles.withModule ("KillSelf"), "crashes when it opens (code 89)" },
    };

    for (const auto& [bundle, text] : cases)
    {
        SCOPED_TRACE (bundle.getFileName().toStdString());
        EXPECT_FALSE (scan (bundle, options (TRELKA_SCANNER)));
        EXPECT_EQ (problem, text);
        EXPECT_TRUE (found.empty());
        EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (BundleScan, AHangingScannerIsKilledAtTheTimeOut)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (scan (bundles.withModule ("Hang"), options (TRELKA_SCANNER, 2000)));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    RecordProperty ("elapsedMs", (int) elapsed);
    EXPECT_EQ (problem, "does not answer within 2 s");
    // Polling every 50 ms ends it shortly after the limit, not at twice the limit.
    EXPECT_GE (elapsed, 2000.0);
    EXPECT_LT (elapsed, 2 * 2000.0);
}

TEST_F (BundleScan, AStopRequestKillsTheScannerAtOnce)
{
    std::atomic<bool> stop { false };
    std::atomic<double> stoppedAt { 0.0 };
    auto o = options (TRELKA_SCANNER, 30000);
    o.shouldStop = [&] { return stop.load(); };

    bool result = true;
    std::thread scanThread ([&] { result = scan (bundles.withModule ("Hang"), o); });

    juce::Thread::sleep (500);
    stoppedAt = juce::Time::getMillisecondCounterHiRes();
    stop = true;
    scanThread.join();
    const auto reaction = juce::Time::getMillisecondCounterHiRes() - stoppedAt;

    RecordProperty ("reactionMs", (int) reaction);
    EXPECT_FALSE (result);
    EXPECT_EQ (problem, "stopped");
    // One 50 ms poll and a kill, far from the 30 s limit (a tenth of it at most).
    EXPECT_LT (reaction, 30000 / 10.0);
}

TEST_F (BundleScan, AMissingScannerOnlyReportsItsStatus)
{
    const auto missing = bundles.getFolder().getChildFile ("TrelkaScanner");
    EXPECT_FALSE (scan (bundles.emptyFolder ("Empty"), options (missing.getFullPathName())));
    EXPECT_TRUE (problem.isEmpty());
    EXPECT_EQ (statuses, juce::StringArray { "the scanner is missing (TrelkaScanner)" });
}

TEST_F (BundleScan, NoTemporaryFolderStartsNoScanner)
{
    // A scanner that always wrote its result would show it had run.
    auto o = options (TRELKA_FAKE_SCANNER);
    o.temporaryFolder = temporary.getChildFile ("gone");
    EXPECT_FALSE (scan (bundles.bundle ("Good"), o));
    EXPECT_EQ (problem, "the temporary folder is missing");
    EXPECT_TRUE (found.empty());
    EXPECT_TRUE (statuses.isEmpty());
}

TEST_F (BundleScan, AScannerThatCannotRunDoesNotStart)
{
    const auto broken = bundles.getFolder().getChildFile ("TrelkaScanner");
    ASSERT_TRUE (broken.replaceWithText ("not a program\n"));
    ASSERT_TRUE (broken.setExecutePermission (true));

    EXPECT_FALSE (scan (bundles.emptyFolder ("Empty"), options (broken.getFullPathName())));
    EXPECT_EQ (problem, "the scanner does not start");
    EXPECT_TRUE (statuses.isEmpty());
}
} // namespace
