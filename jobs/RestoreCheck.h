#pragma once

#include "engine/JobControl.h"
#include "hosting/BusLayoutChoice.h"
#include "jobs/PluginCallWatch.h"
#include "jobs/PluginCopy.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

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

// What a check heard before it gave the copy the state: what the copy played, whether it played
// the same noise the same way twice, and over how many samples.
struct RestoreHeardBefore
{
    juce::AudioBuffer<float> before;
    bool steady = false;
    int tail = 0;
};

// Worker thread. The copy is prepared at (rate, block) by the caller and left with the slot's
// state and values; `stateGiven` tells whether it got them, also when the job was cancelled
// (Cancelled is thrown) before or after. Once it got them, `heardBefore` (when given) holds what
// was heard before, so that a caller cancelled before the copy played again can still hear the
// restore (finishRestoreCheck) instead of losing it.
RestoreCheck checkRestore (juce::AudioPluginInstance& copy,
                           const trelka::BusLayoutChoice& layout,
                           double rate,
                           int block,
                           const SlotSettings& settings,
                           const trelka::JobControl& job,
                           PluginCallWatch* watch,
                           bool& stateGiven,
                           std::optional<RestoreHeardBefore>* heardBefore = nullptr);

// Worker thread. The rest of a check whose copy was given the state after it played what
// `heard` holds, with the same parameter values: it plays the same noise again and compares.
RestoreCheck finishRestoreCheck (juce::AudioPluginInstance& copy,
                                 const trelka::BusLayoutChoice& layout,
                                 double rate,
                                 int block,
                                 const RestoreHeardBefore& heard,
                                 const trelka::JobControl& job,
                                 PluginCallWatch* watch);
} // namespace trelka::plugin
