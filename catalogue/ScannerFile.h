#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
/** Where the scanner program is expected for the code running in this process (the program's
    executable, or the plug-in module when the processor runs inside a host). Whether the file
    exists is not checked. */
juce::File scannerFile();

/** Where the scanner program is expected for code running from the given file: inside the
    Contents/Resources folder of the nearest enclosing .vst3 bundle, else next to the file. */
juce::File scannerFileFor (const juce::File& runningCode);
} // namespace trelka::plugin
