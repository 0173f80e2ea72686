/*
 * Lists VST3 bundles by file name and picks the folder a chooser starts in. The overloads without
 * arguments pass the standard folders to the ones that take a list, so both tasks depend on the
 * order of that list.
 */
#include "platform/Vst3Bundles.h"

namespace trelka
{
namespace
{
constexpr int filesAndFolders = juce::File::findFilesAndDirectories;

void appendBundlesIn (const juce::File& folder, juce::Array<juce::File>& bundles)
{
    bundles.addArray (folder.findChildFiles (filesAndFolders, false, "*.vst3"));
}
} // namespace

juce::Array<juce::File> standardVst3Folders()
{
    return { juce::File ("/usr/lib/vst3"),
             juce::File ("/usr/local/lib/vst3"),
             juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3") };
}

juce::Array<juce::File> findVst3Bundles (const juce::Array<juce::File>& roots)
{
    juce::Array<juce::File> bundles;
    for (const auto& root : roots)
    {
        if (! root.isDirectory())
            continue;

        appendBundlesIn (root, bundles);
        // A folder that is itself named .vst3 was already added as a bundle above; leaving it out
        // here keeps the search from going inside it.
        for (const auto& vendor : root.findChildFiles (juce::File::findDirectories, false, "*"))
            if (! vendor.hasFileExtension ("vst3"))
                appendBundlesIn (vendor, bundles);
    }
    return bundles;
}

juce::Array<juce::File> findVst3Bundles()
{
    return findVst3Bundles (standardVst3Folders());
}

juce::File vst3ChooserFolder (const juce::Array<juce::File>& installFolders)
{
    // Runs from the back, so later folders win; an empty list falls through to the home folder.
    for (int i = installFolders.size(); --i >= 0;)
        if (installFolders.getReference (i).isDirectory())
            return installFolders.getReference (i);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File vst3ChooserFolder()
{
    return vst3ChooserFolder (standardVst3Folders());
}
} // namespace trelka
