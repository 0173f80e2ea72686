#pragma once

#include <juce_core/juce_core.h>

namespace trelka
{
// The folders where VST3 plug-ins are installed on Linux, system-wide first:
// /usr/lib/vst3, /usr/local/lib/vst3 and the user's ~/.vst3.
juce::Array<juce::File> standardVst3Folders();

// Every entry named "*.vst3" directly in one of the roots or one vendor folder below it, in the
// order the roots are given and the file system lists them; neither sorted nor de-duplicated.
// Roots that do not exist add nothing. Bundles are never opened or searched inside.
juce::Array<juce::File> findVst3Bundles (const juce::Array<juce::File>& roots);

// The bundles installed in the standard folders.
juce::Array<juce::File> findVst3Bundles();

// Where a chooser of VST3 files starts: the last of the folders that exists (among the standard
// ones the user's own ~/.vst3, then /usr/local/lib/vst3, then /usr/lib/vst3), else the home folder.
juce::File vst3ChooserFolder (const juce::Array<juce::File>& installFolders);
juce::File vst3ChooserFolder();
} // namespace trelka
