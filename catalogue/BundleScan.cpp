#include "catalogue/BundleScan.h"

#include "catalogue/PluginXml.h"
#include "platform/SpawnedProcess.h"

namespace trelka::plugin
{
namespace
{
constexpr int pollStepMs = 50;

constexpr int foundTypes = 0;
constexpr int foundNothing = 2;
constexpr int couldNotWrite = 4;

constexpr const char* couldNotWriteProblem = "the scanner could not write its result";
constexpr const char* doesNotStartProblem = "the scanner does not start";
constexpr const char* noTemporaryFolderProblem = "the temporary folder is missing";
} // namespace

bool isBenchProblem (const juce::String& problem)
{
    return problem == couldNotWriteProblem || problem == doesNotStartProblem || problem == noTemporaryFolderProblem;
}

juce::String problemForExitCode (int exitCode, bool endedWhileOpening)
{
    if (exitCode == foundNothing && ! endedWhileOpening)
        return "holds no plug-in this host can open";

    // The bench always passes both arguments, so a 4 from the scanner itself means the output
    // file could not be written: a full or unwritable temporary folder, which says nothing about
    // the plug-in. A module that calls exit (4) while it is opened leaves the scanner's mark.
    if (exitCode == couldNotWrite && ! endedWhileOpening)
        return couldNotWriteProblem;

    return "crashes when it opens (code " + juce::String::toHexString (exitCode) + ")";
}

bool scanBundle (const juce::File& bundle,
                 std::vector<juce::PluginDescription>& descriptions,
                 juce::String& problem,
                 const BundleScanOptions& options)
{
    if (! options.scanner.existsAsFile())
    {
        options.reportStatus ("the scanner is missing (" + options.scanner.getFileName() + ")");
        return false;
    }

    // Without it every scanner would fail to hand over its result, and a plug-in that crashes
    // would be told apart from a good one only by luck of the queue's order.
    if (! options.temporaryFolder.isDirectory())
    {
        problem = noTemporaryFolderProblem;
        return false;
    }

    // Only named here: the scanner creates it, whole or not at all.
    const auto output = options.temporaryFolder.getNonexistentChildFile (
        "temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".xml", false);

    SpawnedProcess scanner;
    if (! scanner.start ({ options.scanner.getFullPathName(), bundle.getFullPathName(), output.getFullPathName() }))
    {
        problem = doesNotStartProblem;
        return false;
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + options.timeOutMs;

    while (! scanner.waitForEnd (pollStepMs))
    {
        const bool stop = options.shouldStop();
        if (! stop && juce::Time::getMillisecondCounterHiRes() <= deadline)
            continue;

        scanner.kill();
        output.deleteFile();
        problem = stop ? juce::String ("stopped")
                       : "does not answer within " + juce::String (options.timeOutMs / 1000) + " s";
        return false;
    }

    const auto exitCode = scanner.getExitCode();
    const auto endedWhileOpening = output.existsAsFile() && output.getSize() == 0;
    const auto document = readPluginXml (output);
    output.deleteFile();

    if (exitCode == foundTypes && document != nullptr)
    {
        const auto found = readPluginChildren (*document, bundle);
        if (! found.empty())
        {
            descriptions.insert (descriptions.end(), found.begin(), found.end());
            return true;
        }
    }

    problem = problemForExitCode (exitCode, endedWhileOpening);
    return false;
}
} // namespace trelka::plugin
