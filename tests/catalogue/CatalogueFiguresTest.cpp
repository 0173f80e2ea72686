#include "CachedBundles.h"
#include "CatalogueHome.h"

#include "platform/RunToEnd.h"
#include "tests/SanitizerSlowdown.h"

#include <ctime>
#include <limits>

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
    for (int i = 0; i < count; ++i)
        bundles.copyOf (plugin, "Gain" + juce::String (i));

    // Three rounds of each, taken in turns, and the fastest of each compared: a burst of other
    // work on the machine then slows one round, not the figure.
    const auto output = home.get().getChildFile ("out.xml");
    double aloneMs = std::numeric_limits<double>::max();
    double throughCatalogueMs = aloneMs;
    for (int round = 0; round < 3; ++round)
    {
        auto start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (runToEnd (TRELKA_SCANNER, { bundles.bundle ("Gain" + juce::String (i)).getFullPathName(), output.getFullPathName() }), 0);
        aloneMs = juce::jmin (aloneMs, (juce::Time::getMillisecondCounterHiRes() - start) / count);

        cacheFile().deleteFile(); // so that every bundle is scanned again
        PluginCatalogue catalogue (juce::File (TRELKA_SCANNER), 30000);
        start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (trelka::test::scanToEnd (catalogue, false));
        throughCatalogueMs = juce::jmin (throughCatalogueMs, (juce::Time::getMillisecondCounterHiRes() - start) / count);

        ASSERT_EQ (catalogue.getEntries().size(), static_cast<size_t> (count));
        for (const auto& entry : catalogue.getEntries())
            EXPECT_EQ (entry.state, CatalogueEntry::scanned) << entry.bundle.getFileName();
    }
    RecordProperty ("scannerAloneMsPerBundle", juce::String (aloneMs, 1).toStdString());
    RecordProperty ("catalogueMsPerBundle", juce::String (throughCatalogueMs, 1).toStdString());
    std::cout << "scan per bundle: " << aloneMs << " ms alone, " << throughCatalogueMs << " ms through the catalogue\n";
    // The catalogue waits for its scanner in steps of at most 50 ms; a fifth of the scanner's own
    // time is left for what else the machine runs meanwhile.
    EXPECT_LT (throughCatalogueMs, aloneMs + 50.0 + aloneMs / 5.0);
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
