#include "catalogue/BundleScan.h"

#include "platform/SpawnedProcess.h"
#include "platform/XmlReader.h"

namespace trelka::plugin
{
namespace
{
constexpr int pollStepMs = 50;

constexpr int foundTypes = 0;
constexpr int foundNothing = 2;
constexpr int couldNotWrite = 4;

// Reads every "PLUGIN" child (tag compared ignoring case); one JUCE cannot read is skipped.
int appendDescriptions (const juce::XmlElement* document, std::vector<juce::PluginDescription>& descriptions)
{
    if (document == nullptr)
        return 0;

    int appended = 0;
    for (const auto* element : document->getChildWithTagNameIterator ("PLUGIN"))
    {
        juce::PluginDescription description;
        if (description.loadFromXml (*element))
        {
            descriptions.push_back (description);
            ++appended;
        }
    }

    return appended;
}
} // namespace

juce::String problemForExitCode (int exitCode)
{
    if (exitCode == foundNothing)
        return "holds no plug-in this host can open";

    // The bench always passes both arguments, so a 4 means the output file could not be written:
    // a full or unwritable temporary folder, which says nothing about the plug-in.
    if (exitCode == couldNotWrite)
        return "the scanner could not write its result";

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

    // Only named here: the scanner creates it, whole or not at all.
    const auto output = options.temporaryFolder.getNonexistentChildFile (
        "temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".xml", false);

    SpawnedProcess scanner;
    if (! scanner.start ({ options.scanner.getFullPathName(), bundle.getFullPathName(), output.getFullPathName() }))
    {
        problem = "the scanner does not start";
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
    // The scanner runs the plug-in's code, which may have written anything into the file.
    juce::String unreadable;
    const auto document = readXmlFile (output, unreadable);
    output.deleteFile();

    if (exitCode == foundTypes && appendDescriptions (document.get(), descriptions) > 0)
        return true;

    problem = problemForExitCode (exitCode);
    return false;
}
} // namespace trelka::plugin
