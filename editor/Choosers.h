#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace trelka::plugin
{
// What a file chooser of the main view asks: its title, where it starts, what it offers, and how
// it is launched. Made from plain inputs, so that what each chooser asks is known without a
// dialog.
struct ChooserSpec
{
    juce::String title;
    juce::File start;     // a folder, or the file proposed in it
    juce::String patterns;
    bool native = false;  // the desktop's own dialog rather than JUCE's
    int flags = 0;        // juce::FileBrowserComponent flags
};

// The program-material chooser: JUCE's own dialog in the loaded file's folder (the music folder
// when no file is loaded), for audio files. It always starts in a folder that exists, the
// nearest one up or the home folder: JUCE proposes a start that is not a folder as the file's
// name, so a missing music folder would stand in the name box as "Music".
ChooserSpec audioChooser (const juce::File& programFile);

// The plug-in chooser: JUCE's own dialog in the VST3 folder, for files and folders (a VST3
// bundle is a folder).
ChooserSpec pluginChooser();

// The folder the exports propose: the user's documents folder / "Corvane Trelka".
juce::File exportFolder();

// The save dialogs of the chart's PNG and the curves' CSV: the desktop's own, asking before an
// existing file is replaced, proposing "Trelka <local time>.png" or ".csv" in the export folder.
ChooserSpec chartChooser (juce::Time now);
ChooserSpec curvesChooser (juce::Time now);

// The chooser `spec` describes, with no parent and file packages not treated as folders.
std::unique_ptr<juce::FileChooser> makeChooser (const ChooserSpec& spec);
} // namespace trelka::plugin
