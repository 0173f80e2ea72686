#pragma once

#include "engine/JobControl.h"
#include "hosting/BusLayoutChoice.h"
#include "jobs/PluginCallWatch.h"
#include "jobs/PluginCopy.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace trelka::plugin
{
// Whether a plug-in's saved state restores what it plays, heard on a copy that holds the slot's
// settings without a state restore (copyValuesOnly was true): it plays noise, takes the slot's
// settings as every copy does (copySettings, on the message thread) and plays it again. A
// plug-in that reads back another layout than it saves sounds otherwise after the restore, though
// its parameters read the same; so do the copies made from its state, the slot's sound lost.
struct RestoreCheck
{
    enum class Verdict
    {
        restores,
        doesNot,
        undecided // the copy gave another sound each time it played the same noise
    };

    Verdict verdict = Verdict::undecided;
    // How the restored copy plays against the slot's settings: "plays 5.9 dB louder", "differs by
    // up to -3.2 dBFS, 9.1 dB under the output's peak, its own peak 1.5 dB lower", "puts out NaN
    // or infinity".
    juce::String difference;

    // Whether what the copies measure is their restored settings rather than the slot's: the
    // restore changes the sound, and the slot was not itself restored from a state (then it plays
    // what its copies play).
    bool measuresRestored (bool slotRestored) const { return verdict == Verdict::doesNot && ! slotRestored; }
};

// Worker thread. The copy is prepared at (rate, block) by the caller and left with the slot's
// state and values; `stateGiven` tells whether it got them, also when the job was cancelled
// (Cancelled is thrown) before or after.
RestoreCheck checkRestore (juce::AudioPluginInstance& copy,
                           const trelka::BusLayoutChoice& layout,
                           double rate,
                           int block,
                           const SlotSettings& settings,
                           const trelka::JobControl& job,
                           PluginCallWatch* watch,
                           bool& stateGiven);
} // namespace trelka::plugin
