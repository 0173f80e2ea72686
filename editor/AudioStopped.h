#pragma once

#include "processor/SettingIds.h"

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// What the bench says while the audio thread stays inside a plug-in: no audio goes through it
// until it comes back, which in practice means until the bench is restarted.
// "Audio stopped: <plug-in> is stuck in the audio thread - restart to hear audio".
juce::String audioStoppedText (const juce::String& plugIn);

// Whether the view shows what the audio thread delivers, and so nothing new while it is stuck:
// LIVE, PROBE but for FILE (qmode 3), which decodes a file, and PERFORMANCE in the DAW (pview 1).
bool showsTheAudio (Tab tab, int qmode, int pview);
} // namespace trelka::plugin
