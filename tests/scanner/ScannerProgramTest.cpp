#include "scanner/TestBundles.h"

#include "platform/RunToEnd.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>

namespace
{
const juce::String usageLine = "usage: TrelkaScanner <bundle.vst3> <out.xml>\n";

int runScanner (const juce::StringArray& arguments)
{
    return runToEnd (TRELKA_SCANNER, arguments);
}

struct Printed
{
    int exitCode;
    juce::String text;
};

// What the scanner prints on the chosen streams, read through JUCE's child process. That one
// reports 0 for a process that has closed its streams but not yet ended, so it is waited for
// first; it also misreports deaths by signal, which these runs do not expect.
Printed printedBy (const juce::StringArray& arguments, int streams)
{
    juce::ChildProcess scanner;
    auto all = arguments;
    all.insert (0, TRELKA_SCANNER);
    if (! scanner.start (all, streams))
        return { -1, {} };

    const auto text = scanner.readAllProcessOutput();
    if (! scanner.waitForProcessToFinish (10000))
        return { -1, text };

    return { (int) scanner.getExitCode(), text };
}

juce::StringArray folderListing (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

class ScannerProgram : public ::testing::Test
{
protected:
    TestBundles bundles;
    juce::File output = bundles.getFolder().getChildFile ("out").getChildFile ("result.xml");

    void SetUp() override { output.getParentDirectory().createDirectory(); }

    // Scans the bundle into the output file expecting the exit code and silence on both streams;
    // the document read back, checked to be a bare "PLUGINS" root, or null.
    std::unique_ptr<juce::XmlElement> scanWithExitCode (const juce::File& bundle, int exitCode)
    {
        const auto printed = printedBy ({ bundle.getFullPathName(), output.getFullPathName() },
                                        juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        EXPECT_EQ (printed.exitCode, exitCode);
        EXPECT_EQ (printed.text, "");

        auto document = juce::parseXML (output);
        EXPECT_NE (document, nullptr);
        if (document != nullptr)
        {
            EXPECT_EQ (document->getTagName(), "PLUGINS");
            EXPECT_EQ (document->getNumAttributes(), 0);
        }
        return document;
    }
};

TEST_F (ScannerProgram, TooFewArgumentsPrintTheUsageAndEndWithFour)
{
    for (const auto& arguments : { juce::StringArray {}, juce::StringArray { bundles.emptyFolder ("Empty").getFullPathName() } })
    {
        SCOPED_TRACE (arguments.size());
        const auto error = printedBy (arguments, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (error.exitCode, 4);
        EXPECT_EQ (error.text, usageLine);
        EXPECT_EQ (printedBy (arguments, juce::ChildProcess::wantStdOut).text, "");
    }
    EXPECT_TRUE (folderListing (output.getParentDirectory()).isEmpty());
}

TEST_F (ScannerProgram, ABundleWithoutPluginsGivesAnEmptyListAndTwo)
{
    const juce::File cases[] = {
        bundles.bundle ("Missing"),
        bundles.emptyFolder ("Empty"),
        bundles.plainFile ("Plain"),
        bundles.withModule ("NoFactory"),                              // a real module without a factory
        bundles.withFileAsModule ("Garbage", "not a shared library"), // a .so the loader refuses
    };

    for (const auto& bundle : cases)
    {
        SCOPED_TRACE (bundle.getFileName().toStdString());
        output.deleteFile();
        const auto document = scanWithExitCode (bundle, 2);
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getNumChildElements(), 0);
        EXPECT_TRUE (output.loadFileAsString().startsWith ("<?xml"));
        // Only the result itself: the file it was written through is gone.
        EXPECT_EQ (folderListing (output.getParentDirectory()), juce::StringArray { "result.xml" });
    }
}

TEST_F (ScannerProgram, ABundleWithAPluginGivesItsDescriptionAndZero)
{
    // The project's test plug-in, a real JUCE VST3 with one effect type.
    const auto bundle = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3");
    const auto document = scanWithExitCode (bundle, 0);
    ASSERT_NE (document, nullptr);
    ASSERT_EQ (document->getNumChildElements(), 1);

    const auto* element = document->getFirstChildElement();
    EXPECT_EQ (element->getTagName(), "PLUGIN");
    juce::PluginDescription type;
    ASSERT_TRUE (type.loadFromXml (*element));
    EXPECT_EQ (type.pluginFormatName, "VST3");
    EXPECT_EQ (type.fileOrIdentifier, bundle.getFullPathName());
    EXPECT_EQ (type.name, "TrelkaTestPlugin");
    EXPECT_EQ (type.manufacturerName, "Corvane Audio");
    EXPECT_FALSE (type.isInstrument);
    EXPECT_EQ (folderListing (output.getParentDirectory()), juce::StringArray { "result.xml" });
}

TEST_F (ScannerProgram, AnOutputItCannotWriteGivesFourAndChangesNothing)
{
    const auto bundle = bundles.emptyFolder ("Empty");

    // A folder in the way of the result, holding a file: it cannot be replaced.
    const auto occupied = output.getParentDirectory().getChildFile ("occupied.xml");
    occupied.getChildFile ("keep.txt").create();
    const auto before = folderListing (bundles.getFolder());

    const juce::File cases[] = {
        output.getParentDirectory().getChildFile ("missing-folder").getChildFile ("result.xml"),
        occupied,
        juce::File ("/proc/trelka-result.xml"),
    };

    for (const auto& target : cases)
    {
        SCOPED_TRACE (target.getFullPathName().toStdString());
        EXPECT_EQ (runScanner ({ bundle.getFullPathName(), target.getFullPathName() }), 4);
        EXPECT_EQ (folderListing (bundles.getFolder()), before);
        EXPECT_FALSE (target.existsAsFile());
    }

    // Types found do not make up for a result that cannot be written.
    const auto plugin = juce::File (TRELKA_TEST_PLUGIN_DIR).getChildFile ("TrelkaTestGain.vst3");
    EXPECT_EQ (runScanner ({ plugin.getFullPathName(), cases[0].getFullPathName() }), 4);
    EXPECT_EQ (folderListing (bundles.getFolder()), before);
}

// The scanner makes its output as an empty file before it opens the bundle: a process that ends
// while the module is opened leaves that mark and nothing else, whatever its exit code says.
void expectOnlyTheEmptyMark (const juce::File& output)
{
    EXPECT_EQ (folderListing (output.getParentDirectory()), juce::StringArray { output.getFileName() });
    EXPECT_TRUE (output.existsAsFile());
    EXPECT_EQ (output.getSize(), 0);
}

TEST_F (ScannerProgram, AModuleThatCrashesWhileLoadingGivesThreeAndTheEmptyMark)
{
    for (const auto* name : { "NullWrite", "Abort", "Throw", "StaticCrash" })
    {
        SCOPED_TRACE (name);
        output.deleteFile();
        EXPECT_EQ (runScanner ({ bundles.withModule (name).getFullPathName(), output.getFullPathName() }), 3);
        expectOnlyTheEmptyMark (output);
    }
}

TEST_F (ScannerProgram, AModuleThatEndsTheProcessLeavesTheEmptyMark)
{
    // The exit code is the module's doing, not the scanner's: a 4 of the module's own looks like
    // the scanner's write failure but for the mark.
    const std::pair<const char*, int> cases[] = { { "ExitZero", 0 }, { "ExitFour", 4 }, { "KillSelf", 128 + SIGKILL } };
    for (const auto& [name, exitCode] : cases)
    {
        SCOPED_TRACE (name);
        output.deleteFile();
        EXPECT_EQ (runScanner ({ bundles.withModule (name).getFullPathName(), output.getFullPathName() }), exitCode);
        expectOnlyTheEmptyMark (output);
    }
}

TEST_F (ScannerProgram, AnOutputItCannotWriteIsFoundBeforeTheModuleIsOpened)
{
    // A module that would crash (3) or end the process with 4 is never reached.
    const auto target = output.getParentDirectory().getChildFile ("missing-folder").getChildFile ("result.xml");
    for (const auto* name : { "NullWrite", "ExitZero" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (runScanner ({ bundles.withModule (name).getFullPathName(), target.getFullPathName() }), 4);
        EXPECT_FALSE (target.getParentDirectory().exists());
    }
}

TEST_F (ScannerProgram, AHangingModuleKeepsTheScannerWaiting)
{
    trelka::SpawnedProcess scanner;
    ASSERT_TRUE (scanner.start ({ TRELKA_SCANNER, bundles.withModule ("Hang").getFullPathName(), output.getFullPathName() }));
    // The mark comes before the module is opened; a slow start (a loaded machine, the sanitizers)
    // may take a while to reach it, so the wait for the hang begins there.
    bool ended = false;
    for (int waited = 0; ! output.existsAsFile() && ! ended && waited < 60000; waited += 50)
        ended = scanner.waitForEnd (50);
    ASSERT_FALSE (ended) << "the scanner ended before it opened the module";
    ASSERT_TRUE (output.existsAsFile()) << "no mark within 60 s";
    EXPECT_FALSE (scanner.waitForEnd (1000));
    scanner.kill();
    expectOnlyTheEmptyMark (output);
}
} // namespace
