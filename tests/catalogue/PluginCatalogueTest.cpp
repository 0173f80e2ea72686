#include "CachedBundles.h"
#include "CatalogueHome.h"
#include "FileTimes.h"

#include "catalogue/Fingerprint.h"
#include "catalogue/PluginBrowser.h"
#include "catalogue/PluginCache.h"
#include "tests/JucePrinters.h"

#include <fcntl.h>
#include <fstream>
#include <map>
#include <unistd.h>

namespace
{
using namespace trelka::plugin;
using trelka::test::CatalogueHome;
using trelka::test::noChildProcess;
using trelka::test::pumpFor;
using trelka::test::pumpUntil;
using trelka::test::scanToEnd;

// What the catalogue lists of a bundle, by the bundle's file name.
struct Listed
{
    int state;
    juce::String problem;
    size_t descriptions;
};

std::map<juce::String, Listed> listing (const PluginCatalogue& catalogue)
{
    std::map<juce::String, Listed> listed;
    for (const auto& entry : catalogue.getEntries())
        listed[entry.bundle.getFileName()] = { entry.state, entry.problem, entry.descriptions.size() };
    return listed;
}

juce::StringArray bundlesIn (int state, const PluginCatalogue& catalogue)
{
    juce::StringArray names;
    for (const auto& entry : catalogue.getEntries())
        if (entry.state == state)
            names.add (entry.bundle.getFileName());
    names.sort (false);
    return names;
}

juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

// Whether this process's thread of that name waits in the system call that opens a file (openat,
// 257 on x86-64), as its /proc entry says.
bool threadIsOpeningAFile (const std::string& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::ifstream syscall (task.getChildFile ("syscall").getFullPathName().toStdString());
        std::string threadName, number;
        if (std::getline (comm, threadName) && threadName == name && (syscall >> number) && number == "257")
            return true;
    }
    return false;
}

// Counts the change messages a listener receives on the message thread.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

class Catalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! trelka::test::systemFoldersAreEmpty())
            GTEST_SKIP() << "VST3 bundles are installed system-wide; these tests list ~/.vst3 only";
    }

    // Every bundle scanned once, from an empty cache, with every result stored.
    void firstScan()
    {
        ASSERT_TRUE (scanToEnd (*catalogue, false));
        ASSERT_EQ (home.scannedBundles().size(), 11);
    }

    juce::StringArray scannedSince (int count) const
    {
        auto names = home.scannedBundles();
        names.removeRange (0, count);
        return sorted (names);
    }

    CatalogueHome home;
    std::shared_ptr<PluginCatalogue> catalogue = home.makeCatalogue();
};

TEST_F (Catalogue, TheFirstScanExaminesEveryBundleInAProcessOfItsOwn)
{
    EXPECT_TRUE (catalogue->getEntries().empty()); // nothing listed before the first rescan
    firstScan();

    const std::map<juce::String, Listed> expected {
        { "TrelkaTestGain.vst3", { CatalogueEntry::scanned, "", 1 } },
        { "TrelkaTestSmooth.vst3", { CatalogueEntry::scanned, "", 1 } },
        { "NullWrite.vst3", { CatalogueEntry::failed, "crashes when it opens (code 3)", 0 } },
        { "Abort.vst3", { CatalogueEntry::failed, "crashes when it opens (code 3)", 0 } },
        { "Throw.vst3", { CatalogueEntry::failed, "crashes when it opens (code 3)", 0 } },
        { "StaticCrash.vst3", { CatalogueEntry::failed, "crashes when it opens (code 3)", 0 } },
        { "ExitZero.vst3", { CatalogueEntry::failed, "crashes when it opens (code 0)", 0 } },
        { "KillSelf.vst3", { CatalogueEntry::failed, "crashes when it opens (code 89)", 0 } }, // 128 + SIGKILL
        { "Hang.vst3", { CatalogueEntry::failed, "does not answer within 20 s", 0 } },
        { "Empty.vst3", { CatalogueEntry::failed, "holds no plug-in this host can open", 0 } },
        { "X.vst3", { CatalogueEntry::failed, "holds no plug-in this host can open", 0 } },
    };
    const auto listed = listing (*catalogue);
    ASSERT_EQ (listed.size(), expected.size());
    for (const auto& [name, want] : expected)
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (listed.count (name), 1u);
        EXPECT_EQ (listed.at (name).state, want.state);
        EXPECT_EQ (listed.at (name).problem, want.problem);
        EXPECT_EQ (listed.at (name).descriptions, want.descriptions);
    }

    // A scanned entry is named after its plug-in type; the entries are sorted by name.
    juce::StringArray names;
    for (const auto& entry : catalogue->getEntries())
        names.add (entry.name);
    auto byName = names;
    byName.sort (true);
    EXPECT_EQ (names, byName);
    EXPECT_TRUE (names.contains ("TrelkaTestPlugin"));
    EXPECT_TRUE (names.contains ("KillSelf"));

    const auto progress = catalogue->getProgress();
    EXPECT_FALSE (progress.scanning);
    EXPECT_EQ (progress.done, 0);
    EXPECT_EQ (progress.total, 0);
    EXPECT_EQ (catalogue->getStatus(), "");

    EXPECT_TRUE (noChildProcess());
    EXPECT_TRUE (home.temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "temp_*").isEmpty());

    // Every result is in the cache file, ordered by path.
    const auto document = juce::parseXML (cacheFile());
    ASSERT_NE (document, nullptr);
    juce::StringArray paths;
    for (const auto* bundle : document->getChildIterator())
        paths.add (bundle->getStringAttribute ("path"));
    auto byPath = paths;
    std::sort (byPath.begin(), byPath.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    EXPECT_EQ (paths.size(), 11);
    EXPECT_EQ (paths, byPath);
}

TEST_F (Catalogue, ARestartScansNothingAndTellsItsListenersOnce)
{
    firstScan();
    const auto before = listing (*catalogue);
    catalogue.reset();

    catalogue = home.makeCatalogue();
    ChangeCounter counter;
    catalogue->addChangeListener (&counter);
    catalogue->rescan (false);
    EXPECT_FALSE (catalogue->getProgress().scanning);
    ASSERT_TRUE (pumpUntil ([&] { return counter.changes > 0; }));
    pumpFor (1200); // more than two of the scan thread's 500 ms looks at its queue
    catalogue->removeChangeListener (&counter);

    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (home.scannedBundles().size(), 11);
    const auto after = listing (*catalogue);
    ASSERT_EQ (after.size(), before.size());
    for (const auto& [name, was] : before)
    {
        EXPECT_EQ (after.at (name).state, was.state) << name;
        EXPECT_EQ (after.at (name).problem, was.problem) << name;
    }
}

TEST_F (Catalogue, ScanAgainQueuesExactlyTheFailedBundles)
{
    firstScan();
    const auto failed = bundlesIn (CatalogueEntry::failed, *catalogue);
    ASSERT_EQ (failed.size(), 9);

    catalogue->rescan (true);
    EXPECT_EQ (catalogue->getProgress().total, 9);
    ASSERT_TRUE (pumpUntil ([&] { return ! catalogue->getProgress().scanning; }));
    EXPECT_EQ (scannedSince (11), failed);
    EXPECT_EQ (bundlesIn (CatalogueEntry::failed, *catalogue), failed);
}

TEST_F (Catalogue, OnlyABundleThatChangedIsScannedAgain)
{
    // The module's time is set to a whole second, so a rewrite can land within the same second.
    const auto smooth = home.bundles.moduleOf ("TrelkaTestSmooth");
    const juce::int64 second = (juce::Time::currentTimeMillis() / 1000 - 60) * 1000;
    ASSERT_TRUE (trelka::test::setModifiedMs (smooth, second));
    const auto gainInfo = home.bundles.bundle ("TrelkaTestGain").getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (gainInfo.getParentDirectory().createDirectory());
    ASSERT_TRUE (gainInfo.replaceWithText (R"({ "Name": "Gain", "Factory Info": { "Vendor": "Corvane Audio" } })"));
    firstScan();

    const struct
    {
        const char* change;
        std::function<bool()> apply;
        juce::StringArray queued;
    } cases[] = {
        { "one byte appended to a module",
          [&] { return trelka::test::writeInPlace (home.bundles.moduleOf ("TrelkaTestGain"), "x", true); },
          { "TrelkaTestGain.vst3" } },
        { "the same size rewritten within the same second",
          [&] { return trelka::test::writeInPlace (smooth, "\x7f", false) && trelka::test::setModifiedMs (smooth, second + 600); },
          { "TrelkaTestSmooth.vst3" } },
        { "moduleinfo.json rewritten",
          [&] { return gainInfo.replaceWithText (R"({ "Name": "Gain 2", "Factory Info": { "Vendor": "Corvane" } })"); },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        const auto seen = home.scannedBundles().size();
        ASSERT_TRUE (c.apply());
        catalogue->rescan (false);
        EXPECT_EQ (catalogue->getProgress().total, c.queued.size());
        EXPECT_EQ (bundlesIn (CatalogueEntry::listed, *catalogue), c.queued);
        ASSERT_TRUE (pumpUntil ([&] { return ! catalogue->getProgress().scanning; }));
        EXPECT_EQ (scannedSince (seen), c.queued);
    }
}

TEST_F (Catalogue, AMissingTemporaryFolderStoresNothingAndSaysWhy)
{
    CatalogueHome::useTemporaryFolder (home.temporary.getChildFile ("gone"));
    ASSERT_TRUE (scanToEnd (*catalogue, false));

    EXPECT_EQ (catalogue->getStatus(), "the temporary folder is missing");
    EXPECT_EQ (bundlesIn (CatalogueEntry::listed, *catalogue).size(), 11);
    EXPECT_TRUE (home.scannedBundles().isEmpty());
    EXPECT_TRUE (readCache (cacheFile()).empty());

    CatalogueHome::useTemporaryFolder (home.temporary);
    ASSERT_TRUE (scanToEnd (*catalogue, false));
    EXPECT_EQ (catalogue->getStatus(), "");
    EXPECT_EQ (bundlesIn (CatalogueEntry::scanned, *catalogue).size(), 2);
    EXPECT_EQ (bundlesIn (CatalogueEntry::failed, *catalogue).size(), 9);
    EXPECT_EQ (readCache (cacheFile()).size(), 11u);
}

TEST_F (Catalogue, BundlesWhoseNamesDifferOnlyInCaseAreTwo)
{
    const auto gain = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3");
    home.bundles.copyOf (gain, "a");
    home.bundles.copyOf (gain, "A");
    ASSERT_TRUE (scanToEnd (*catalogue, false));

    int found = 0;
    for (const auto& entry : catalogue->getEntries())
    {
        if (entry.bundle.getFileName().equalsIgnoreCase ("a.vst3"))
        {
            ++found;
            EXPECT_EQ (entry.state, CatalogueEntry::scanned) << entry.bundle.getFileName();
            ASSERT_EQ (entry.descriptions.size(), 1u);
            EXPECT_EQ (entry.descriptions[0].fileOrIdentifier, entry.bundle.getFullPathName());
        }
    }
    EXPECT_EQ (found, 2);
    EXPECT_EQ (home.scannedBundles().size(), 13);
    EXPECT_TRUE (readCache (cacheFile()).count (home.bundles.bundle ("A").getFullPathName()) == 1
                 && readCache (cacheFile()).count (home.bundles.bundle ("a").getFullPathName()) == 1);
}

TEST_F (Catalogue, ABundleThatLinksBackToItselfIsFingerprintedQuickly)
{
    const auto loops = home.bundles.copyOf (juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3"), "Loops");
    for (const auto* name : { "x", "y" })
        ASSERT_EQ (symlink (".", loops.getChildFile ("Contents").getChildFile (name).getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (scanToEnd (*catalogue, false));
    ASSERT_EQ (listing (*catalogue).at ("Loops.vst3").state, CatalogueEntry::scanned);

    // Every bundle is now cached, so the rescan fingerprints every one of them.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    catalogue->rescan (false);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("rescanMs", juce::String (elapsed, 1).toStdString());
    EXPECT_LT (elapsed, 1000.0);
    EXPECT_FALSE (catalogue->getProgress().scanning);
}

TEST_F (Catalogue, DestroyedDuringAHangingScanItEndsAtOnceAndStoresNothing)
{
    catalogue->rescan (false);
    ASSERT_TRUE (pumpUntil ([&] { return home.scannedBundles().contains ("Hang.vst3"); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    catalogue.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("destroyMs", juce::String (elapsed, 1).toStdString());

    EXPECT_LT (elapsed, 1000.0);
    EXPECT_TRUE (noChildProcess());
    EXPECT_TRUE (home.temporary.findChildFiles (juce::File::findFilesAndDirectories, false, "temp_*").isEmpty());
    EXPECT_EQ (readCache (cacheFile()).count (home.bundles.bundle ("Hang").getFullPathName()), 0u);

    // The next catalogue scans it again, and the rest of the queue with it.
    const auto seen = home.scannedBundles().size();
    catalogue = home.makeCatalogue();
    ASSERT_TRUE (scanToEnd (*catalogue, false));
    EXPECT_TRUE (scannedSince (seen).contains ("Hang.vst3"));
    EXPECT_EQ (listing (*catalogue).at ("Hang.vst3").problem, "does not answer within 20 s");
}

TEST_F (Catalogue, AModuleThatEndsItsScannerWithFourIsStoredAndTheQueueGoesOn)
{
    // The bad bundle first in the queue (a folder's own bundles come before its vendor
    // folders'), the two good ones after it.
    for (const auto& bundle : home.vst3().findChildFiles (juce::File::findFilesAndDirectories, false, "*.vst3"))
        bundle.deleteRecursively();
    home.bundles.withModule ("ExitFour");
    const TestBundles vendor (home.vst3().getChildFile ("Vendor"));
    for (const auto& name : CatalogueHome::good)
        vendor.copyOf (juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile (name + ".vst3"), name);

    ASSERT_TRUE (scanToEnd (*catalogue, false));
    const auto scanned = home.scannedBundles();
    ASSERT_EQ (scanned.size(), 3);
    EXPECT_EQ (scanned[0], "ExitFour.vst3");
    EXPECT_EQ (sorted (scanned), (juce::StringArray { "ExitFour.vst3", "TrelkaTestGain.vst3", "TrelkaTestSmooth.vst3" }));
    EXPECT_EQ (catalogue->getStatus(), "");
    EXPECT_EQ (bundlesIn (CatalogueEntry::scanned, *catalogue), (juce::StringArray { "TrelkaTestGain.vst3", "TrelkaTestSmooth.vst3" }));
    EXPECT_EQ (bundlesIn (CatalogueEntry::failed, *catalogue), juce::StringArray { "ExitFour.vst3" });
    EXPECT_EQ (listing (*catalogue).at ("ExitFour.vst3").problem, "crashes when it opens (code 4)");
    EXPECT_EQ (readCache (cacheFile()).size(), 3u);

    // Stored as failed: the next catalogue starts no scanner for it.
    const auto seen = home.scannedBundles().size();
    catalogue = home.makeCatalogue();
    ASSERT_TRUE (scanToEnd (*catalogue, false));
    EXPECT_EQ (home.scannedBundles().size(), seen);
    EXPECT_EQ (bundlesIn (CatalogueEntry::failed, *catalogue), juce::StringArray { "ExitFour.vst3" });
}

// A scan thread that does not stop in time is left behind, never killed (it may hold a lock or
// a child process). Here it is stuck opening a scanner's output that nobody ever writes, a FIFO:
// the catalogue waits its stop time-out for it and goes. The thread is still there, still
// waiting to read; once it can, it stores nothing and ends.
TEST_F (Catalogue, AScanThreadThatDoesNotStopInTimeIsLeftBehindNotKilled)
{
    for (const auto& bundle : home.vst3().findChildFiles (juce::File::findFilesAndDirectories, false, "*.vst3"))
        bundle.deleteRecursively();
    home.bundles.withModule ("Fifo");
    catalogue.reset();
    auto stuck = std::make_unique<PluginCatalogue> (juce::File (TRELKA_FAKE_SCANNER), 20000);
    stuck->rescan (false);

    ASSERT_TRUE (pumpUntil ([] { return threadIsOpeningAFile ("Trelka scanner"); }));
    const auto made = home.temporary.findChildFiles (juce::File::findFiles, false, "temp_*");
    ASSERT_EQ (made.size(), 1);
    const auto fifo = made.getFirst();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    stuck.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::cout << "a catalogue whose scan thread was stuck went in " << elapsed << " ms\n";
    EXPECT_GE (elapsed, PluginCatalogue::stopTimeOutMs - 1.0);
    EXPECT_LT (elapsed, 2.0 * PluginCatalogue::stopTimeOutMs);

    // A writer can open the FIFO only while a reader has it open: the thread is alive. It then
    // reads an empty file, stores nothing and ends.
    const auto writer = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE (writer, 0) << "no reader: the thread was killed";
    if (writer >= 0)
        close (writer);
    ASSERT_TRUE (pumpUntil ([&] { return ! fifo.exists(); }));
    EXPECT_FALSE (cacheFile().exists());
}

TEST_F (Catalogue, WhenTheBenchCannotRunTheScannerNothingIsStored)
{
    const auto notAProgram = home.home.get().getChildFile ("not-a-program");
    ASSERT_TRUE (notAProgram.replaceWithText ("plain text\n"));
    ASSERT_TRUE (notAProgram.setExecutePermission (true));

    const struct
    {
        juce::File scanner;
        juce::String status;
    } cases[] = {
        { home.home.get().getChildFile ("TrelkaScanner"), "the scanner is missing (TrelkaScanner)" },
        { notAProgram, "the scanner does not start" },
        // The stand-in answers a bundle named Exit-4 as a scanner that could not write its result.
        { juce::File (TRELKA_FAKE_SCANNER), "the scanner could not write its result" },
    };
    home.bundles.withModule ("Exit-4");
    catalogue.reset();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // One bundle only, so the outcome does not hang on the order of the queue.
        for (const auto& bundle : home.vst3().findChildFiles (juce::File::findFilesAndDirectories, false, "*.vst3"))
            if (bundle.getFileName() != "Exit-4.vst3")
                bundle.deleteRecursively();

        PluginCatalogue failing (c.scanner, 2000);
        ASSERT_TRUE (scanToEnd (failing, false));
        EXPECT_EQ (failing.getStatus(), c.status);
        EXPECT_EQ (bundlesIn (CatalogueEntry::listed, failing), juce::StringArray { "Exit-4.vst3" });
        EXPECT_FALSE (cacheFile().exists());

        // A rescan clears the status: with the bundle away, nothing is queued that could fail
        // again before the status is read.
        const auto bundle = home.vst3().getChildFile ("Exit-4.vst3");
        const auto away = home.home.get().getChildFile ("Exit-4.vst3");
        ASSERT_TRUE (bundle.moveFileTo (away));
        failing.rescan (false);
        EXPECT_EQ (failing.getStatus(), "");
        EXPECT_EQ (failing.getProgress().total, 0);

        // With the bundle back, the next rescan tries again, and the status returns.
        ASSERT_TRUE (away.moveFileTo (bundle));
        ASSERT_TRUE (scanToEnd (failing, false));
        EXPECT_EQ (failing.getStatus(), c.status);
    }
}

TEST (ProcessCatalogue, OneWhileAnyBrowserHoldsIt)
{
    const trelka::test::TemporaryHome home; // no VST3 folder of the user's
    if (! trelka::test::systemFoldersAreEmpty())
        GTEST_SKIP() << "VST3 bundles are installed system-wide";

    PluginBrowser first, second;
    const auto shared = getCatalogue();
    const auto* address = shared.get();
    EXPECT_EQ (getCatalogue().get(), address);

    // Nothing installed: nothing listed, nothing queued.
    shared->rescan (false);
    EXPECT_TRUE (shared->getEntries().empty());
    EXPECT_FALSE (shared->getProgress().scanning);
    EXPECT_EQ (shared->getProgress().total, 0);
}

TEST (ProcessCatalogue, ACacheNestedTenMegabytesDeepIsAnEmptyCache)
{
    const trelka::test::TemporaryHome home;
    trelka::test::writeCachedBundles (home.get().getChildFile (".vst3"), { "Alpha" });
    // A parser that recursed into this would run out of stack while the catalogue is made.
    std::string nesting = "<PLUGINCACHE>";
    for (int i = 0; i < 10 * 1024 * 1024 / 3; ++i)
        nesting += "<B>";
    ASSERT_TRUE (cacheFile().replaceWithData (nesting.data(), nesting.size()));

    // A scanner that never answers keeps the bundle queued while the test reads the catalogue;
    // one that fails at once would let the scan end and reset the progress first.
    const auto scanner = home.get().getChildFile ("TrelkaScanner");
    ASSERT_TRUE (scanner.replaceWithText ("#!/bin/sh\nexec sleep 600\n"));
    ASSERT_TRUE (scanner.setExecutePermission (true));
    PluginCatalogue catalogue (scanner, 600000);
    catalogue.rescan (false);
    ASSERT_EQ (catalogue.getEntries().size(), 1u);
    EXPECT_EQ (catalogue.getEntries()[0].state, CatalogueEntry::listed); // to be scanned again
    EXPECT_EQ (catalogue.getProgress().total, 1);
}

TEST (ProcessCatalogue, ANewOneOnceTheLastHolderHasLetGo)
{
    const trelka::test::TemporaryHome home;
    std::weak_ptr<PluginCatalogue> gone;
    {
        const auto held = getCatalogue();
        gone = held;
        EXPECT_EQ (getCatalogue(), held);
    }
    EXPECT_TRUE (gone.expired());
    const auto fresh = getCatalogue();
    EXPECT_NE (fresh, nullptr);
}
} // namespace
