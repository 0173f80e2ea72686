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
} // namespace trelka
