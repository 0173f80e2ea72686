#include "CachedBundles.h"
#include "CatalogueHome.h"

#include "platform/RunToEnd.h"

namespace
{
using namespace trelka::plugin;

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

    const auto output = home.get().getChildFile ("out.xml");
    auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (runToEnd (TRELKA_SCANNER, { bundles.bundle ("Gain" + juce::String (i)).getFullPathName(), output.getFullPathName() }), 0);
    const auto aloneMs = (juce::Time::getMillisecondCounterHiRes() - start) / count;

    PluginCatalogue catalogue (juce::File (TRELKA_SCANNER), 30000);
    start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (trelka::test::scanToEnd (catalogue, false));
    const auto throughCatalogueMs = (juce::Time::getMillisecondCounterHiRes() - start) / count;

    for (const auto& entry : catalogue.getEntries())
        EXPECT_EQ (entry.state, CatalogueEntry::scanned) << entry.bundle.getFileName();
    RecordProperty ("scannerAloneMsPerBundle", juce::String (aloneMs, 1).toStdString());
    RecordProperty ("catalogueMsPerBundle", juce::String (throughCatalogueMs, 1).toStdString());
    std::cout << "scan per bundle: " << aloneMs << " ms alone, " << throughCatalogueMs << " ms through the catalogue\n";
    // The catalogue waits for its scanner in steps of at most 50 ms.
    EXPECT_LT (throughCatalogueMs, aloneMs + 50.0);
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

    start = juce::Time::getMillisecondCounterHiRes();
    catalogue.rescan (false);
    const auto rescanMs = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (catalogue.getProgress().total, 0);
    EXPECT_EQ (catalogue.getEntries().size(), 200u);
    RecordProperty ("constructionMs", juce::String (constructionMs, 1).toStdString());
    RecordProperty ("rescanMs", juce::String (rescanMs, 1).toStdString());
    std::cout << "200 cached bundles: catalogue made in " << constructionMs << " ms, rescan " << rescanMs << " ms\n";
    EXPECT_LT (rescanMs, 100.0);
}
} // namespace
