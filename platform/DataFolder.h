#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The program's own folder in the user's application data (~/.config/Corvane Audio/Trelka on
// Linux), where the settings file and the plug-in cache live. It is not created here: whoever
// writes into it first does that.
juce::File getDataFolder();
} // namespace trelka::plugin
