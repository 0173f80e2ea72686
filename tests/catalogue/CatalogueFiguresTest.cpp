#include "CachedBundles.h"
#include "CatalogueHome.h"

#include "platform/RunToEnd.h"
#include "tests/SanitizerSlowdown.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <vector>

namespace
{
using namespace trelka::plugin;

// Processor time used so far by the calling thread, in milliseconds.
double threadMilliseconds()
{
    timespec time {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double> (time.tv_sec) * 1000.0 + static_cast<double> (time.tv_nsec) / 1.0e6;
}

// The scanner run alone the way the catalogue runs it: on a thread of its own, woken for each run,
// which the test waits for with the message loop running, as it waits for the catalogue. So the
// two differ only by the catalogue's own work, not by the hand-overs between threads that a busy
// machine lengthens.
class AloneScan final : private juce::Thread
{
public:
    AloneScan() : juce::Thread ("Alone scan") { startThread (juce::Thread::Priority::low); }
    ~AloneScan() override
    {
        signalThreadShouldExit();
        wake.signal();
        stopThread (10000);
    }

    // The scanner's exit code for the bundle, with the time the run took, milliseconds.
    int run (const juce::File& bundle, const juce::File& output, double& milliseconds)
    {
        arguments = { bundle.getFullPathName(), output.getFullPathName() };
        done = false;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        wake.signal();
        EXPECT_TRUE (trelka::test::pumpUntil ([this] { return done.load(); }));
        milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
        return exitCode;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            wake.wait (-1);
            if (threadShouldExit())
                return;
            exitCode = runToEnd (TRELKA_SCANNER, arguments);
            done = true;
        }
    }

    juce::WaitableEvent wake;
    juce::StringArray arguments;
    std::atomic<int> exitCode { -1 };
    std::atomic<bool> done { false };
};

// Figures worth watching, with the bounds the bench must keep.
class CatalogueFigures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! trelka::test::systemFoldersAreEmpty())
            GTEST_SKIP() << "VST3 bundles are installed system-wide; these tests list ~/.vst3 only";
    }

    trelka::test::TemporaryHome home;
    juce::File vst3 = home.get().getChildFile (".vst3");
};

TEST_F (CatalogueFigures, AScanThroughTheCatalogueCostsLittleMoreThanTheScannerItself)
{
    constexpr int count = 8;
    TestBundles bundles (vst3);
    const juce::File plugin = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3");
    const auto output = home.get().getChildFile ("out.xml");
    PluginCatalogue catalogue (juce::File (TRELKA_SCANNER), 30000);

    // Bundle by bundle, the scanner alone and then the catalogue scanning that same bundle (its
    // only new one), back to back: a change in the machine's load falls on both of a pair alike,
    // and the medians leave out the few pairs that a burst of other work split.
    AloneScan scanner;
    std::vector<double> aloneMs, extraMs;
    for (int i = 0; i < count; ++i)
    {
        const auto name = "Gain" + juce::String (i);
        bundles.copyOf (plugin, name);

        double alone = 0.0;
        ASSERT_EQ (scanner.run (bundles.bundle (name), output, alone), 0);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (trelka::test::scanToEnd (catalogue, false));
        const auto through = juce::Time::getMillisecondCounterHiRes() - start;

        aloneMs.push_back (alone);
        extraMs.push_back (through - alone);
    }
    ASSERT_EQ (catalogue.getEntries().size(), static_cast<size_t> (count));
    for (const auto& entry : catalogue.getEntries())
        EXPECT_EQ (entry.state, CatalogueEntry::scanned) << entry.bundle.getFileName();

    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return 0.5 * (values[(values.size() - 1) / 2] + values[values.size() / 2]);
    };
    const auto alone = median (aloneMs);
    const auto extra = median (extraMs);
    // What else the machine runs shows in how much the scanner's own runs differ.
    const auto noise = *std::max_element (aloneMs.begin(), aloneMs.end()) - *std::min_element (aloneMs.begin(), aloneMs.end());
    RecordProperty ("scannerAloneMsPerBundle", juce::String (alone, 1).toStdString());
    RecordProperty ("catalogueExtraMsPerBundle", juce::String (extra, 1).toStdString());
    std::cout << "scan per bundle: " << alone << " ms alone, " << extra << " ms more through the catalogue; the scanner's "
              << "own runs differed by up to " << noise << " ms\n";
    // The catalogue waits for its scanner in steps of at most 50 ms; a fifth of the scanner's own
    // time is left for its own work, and the spread of the scanner's runs for the rest of the
    // machine's.
    EXPECT_LT (extra, 50.0 + alone / 5.0 + noise);
}

TEST_F (CatalogueFigures, ARescanOfTwoHundredCachedBundlesKeepsTheMessageThreadUnder100Ms)
{
    juce::StringArray names;
    for (int i = 0; i < 200; ++i)
        names.add ("Plug" + juce::String (i).paddedLeft ('0', 3));
    trelka::test::writeCachedBundles (vst3, names);

    auto start = juce::Time::getMillisecondCounterHiRes();
    PluginCatalogue catalogue (home.get().getChildFile ("TrelkaScanner"), 30000);
    const auto constructionMs = juce::Time::getMillisecondCounterHiRes() - start;

    // The processor time the message thread spends in the rescan: its own work, which a machine
    // busy with other processes does not lengthen.
    const auto threadStart = threadMilliseconds();
    catalogue.rescan (false);
    const auto rescanMs = threadMilliseconds() - threadStart;

    EXPECT_EQ (catalogue.getProgress().total, 0);
    EXPECT_EQ (catalogue.getEntries().size(), 200u);
    RecordProperty ("constructionMs", juce::String (constructionMs, 1).toStdString());
    RecordProperty ("rescanMs", juce::String (rescanMs, 1).toStdString());
    std::cout << "200 cached bundles: catalogue made in " << constructionMs << " ms, rescan " << rescanMs << " ms\n";
    EXPECT_LT (rescanMs, 100.0 * trelka::test::sanitizerSlowdown);
}
} // namespace
