#include "scanner/TestBundles.h"

#include "platform/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
const juce::String usageLine = "usage: TrelkaScanner <bundle.vst3> <out.xml>\n";

struct Run
{
    int exitCode = -1;
    juce::String standardOutput, standardError;
};

// Runs the scanner to its end with both output streams caught in files.
Run runScanner (const juce::StringArray& arguments)
{
    const juce::TemporaryFile out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, out.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, err.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> texts { TRELKA_SCANNER };
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    Run run;
    pid_t pid = -1;
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    posix_spawn_file_actions_destroy (&actions);

    run.standardOutput = out.getFile().loadFileAsString();
    run.standardError = err.getFile().loadFileAsString();
    return run;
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
};

TEST_F (ScannerProgram, TooFewArgumentsPrintTheUsageAndEndWithFour)
{
    for (const auto& arguments : { juce::StringArray {}, juce::StringArray { bundles.emptyFolder ("Empty").getFullPathName() } })
    {
        SCOPED_TRACE (arguments.size());
        const auto run = runScanner (arguments);
        EXPECT_EQ (run.exitCode, 4);
        EXPECT_EQ (run.standardError, usageLine);
        EXPECT_TRUE (run.standardOutput.isEmpty());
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
        const auto run = runScanner ({ bundle.getFullPathName(), output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.standardOutput.isEmpty());
        EXPECT_TRUE (run.standardError.isEmpty());

        const auto document = juce::parseXML (output);
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getTagName(), "PLUGINS");
        EXPECT_EQ (document->getNumAttributes(), 0);
        EXPECT_EQ (document->getNumChildElements(), 0);
        EXPECT_TRUE (output.loadFileAsString().startsWith ("<?xml"));
        // Only the result itself: the file it was written through is gone.
        EXPECT_EQ (folderListing (output.getParentDirectory()), juce::StringArray { "result.xml" });
    }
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
        const auto run = runScanner ({ bundle.getFullPathName(), target.getFullPathName() });
        EXPECT_EQ (run.exitCode, 4);
        EXPECT_TRUE (run.standardOutput.isEmpty());
        EXPECT_EQ (folderListing (bundles.getFolder()), before);
        EXPECT_FALSE (target.existsAsFile());
    }
}

TEST_F (ScannerProgram, AModuleThatCrashesWhileLoadingGivesThreeAndNoFile)
{
    for (const auto* name : { "NullWrite", "Abort", "Throw", "StaticCrash" })
    {
        SCOPED_TRACE (name);
        const auto run = runScanner ({ bundles.withModule (name).getFullPathName(), output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 3);
        EXPECT_TRUE (run.standardOutput.isEmpty());
        EXPECT_TRUE (folderListing (output.getParentDirectory()).isEmpty());
    }
}

TEST_F (ScannerProgram, AModuleThatEndsTheProcessLeavesNoFile)
{
    // The exit code is the module's doing, not the scanner's.
    const std::pair<const char*, int> cases[] = { { "ExitZero", 0 }, { "KillSelf", 128 + SIGKILL } };
    for (const auto& [name, exitCode] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (runScanner ({ bundles.withModule (name).getFullPathName(), output.getFullPathName() }).exitCode, exitCode);
        EXPECT_TRUE (folderListing (output.getParentDirectory()).isEmpty());
    }
}

TEST_F (ScannerProgram, AHangingModuleKeepsTheScannerWaiting)
{
    trelka::SpawnedProcess scanner;
    ASSERT_TRUE (scanner.start ({ TRELKA_SCANNER, bundles.withModule ("Hang").getFullPathName(), output.getFullPathName() }));
    EXPECT_FALSE (scanner.waitForEnd (1000));
    scanner.kill();
    EXPECT_TRUE (folderListing (output.getParentDirectory()).isEmpty());
}
} // namespace
