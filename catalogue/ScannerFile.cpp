#include "catalogue/ScannerFile.h"

namespace trelka::plugin
{
namespace
{
constexpr const char* scannerName = "TrelkaScanner";
} // namespace

juce::File scannerFile()
{
    return scannerFileFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

juce::File scannerFileFor (const juce::File& runningCode)
{
    for (auto folder = runningCode.getParentDirectory(); folder.isDirectory();)
    {
        // A plug-in build of the processor carries the scanner inside its own bundle.
        if (folder.hasFileExtension (".vst3"))
            return folder.getChildFile ("Contents").getChildFile ("Resources").getChildFile (scannerName);

        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            break;

        folder = parent;
    }

    return runningCode.getSiblingFile (scannerName);
}
} // namespace trelka::plugin
