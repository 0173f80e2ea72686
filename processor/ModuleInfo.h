#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The plug-in name and vendor a VST3 bundle declares in its "moduleinfo.json" (Contents/Resources
// first, then Contents). True when a name was found; without a usable file name and vendor are
// left as they were. Touches no shared state: any thread.
bool readModuleInfo (const juce::File& bundle, juce::String& name, juce::String& vendor);
} // namespace trelka::plugin
