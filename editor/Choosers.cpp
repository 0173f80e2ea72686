/*
 * Describes the main view's file dialogs as plain data and builds a JUCE chooser from such a
 * description. The spec functions fill ChooserSpec by position (title, start, patterns, native,
 * flags), so the order of its fields matters here. makeChooser does not launch the dialog and does
 * not use spec.flags; they are left for the launch.
 */
#include "editor/Choosers.h"

#include "platform/Vst3Bundles.h"

namespace trelka::plugin
{
namespace
{
constexpr int openFiles = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// The time is written without colons, which Windows forbids in file names. Two exports within one
// second propose the same name.
juce::File exportFile (juce::Time now, const char* extension)
{
    return exportFolder().getChildFile ("Trelka " + now.formatted ("%Y-%m-%d %H-%M-%S") + extension);
}

// The folder itself when it exists, else the nearest one above it that does, else home.
juce::File existingFolder (juce::File folder)
{
    // A root is its own parent, so the last test ends the climb there; an empty File ends it at
    // once. With /home/x/Music missing, the result is /home/x.
    while (folder != juce::File() && ! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

ChooserSpec audioChooser (const juce::File& programFile)
{
    const auto folder = programFile == juce::File() ? juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                                                    : programFile.getParentDirectory();
    return { "Choose an audio file", existingFolder (folder), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", false, openFiles };
}

ChooserSpec pluginChooser()
{
    return { "Choose a VST3 plug-in", vst3ChooserFolder(), "*.vst3", false,
             openFiles | juce::FileBrowserComponent::canSelectDirectories };
}

juce::File exportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Corvane Trelka");
}

ChooserSpec chartChooser (juce::Time now)
{
    return { "Save the chart", exportFile (now, ".png"), "*.png", true,
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting };
}

ChooserSpec curvesChooser (juce::Time now)
{
    return { "Save the curves", exportFile (now, ".csv"), "*.csv", true,
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting };
}

std::unique_ptr<juce::FileChooser> makeChooser (const ChooserSpec& spec)
{
    return std::make_unique<juce::FileChooser> (spec.title, spec.start, spec.patterns, spec.native, false, nullptr);
}
} // namespace trelka::plugin
