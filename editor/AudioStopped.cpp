/*
 * Words the notice for a stuck audio thread and decides which views it concerns; qmode counts only
 * on PROBE, pview only on PERFORMANCE.
 */
#include "editor/AudioStopped.h"

namespace trelka::plugin
{
juce::String audioStoppedText (const juce::String& plugIn)
{
    return "Audio stopped: " + plugIn + " is stuck in the audio thread - restart to hear audio";
}

bool showsTheAudio (Tab tab, int qmode, int pview)
{
    return tab == Tab::live || (tab == Tab::probe && qmode != 3) || (tab == Tab::performance && pview == 1);
}
} // namespace trelka::plugin
