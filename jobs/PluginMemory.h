#pragma once

#include "engine/Levels.h"

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// What rendering found out about a plug-in's memory: how long it rings once its input stops, and
// whether it ever falls silent. Measurements settle for its ring and start from its rest.
struct PluginMemory
{
    double arrivalSeconds = 0.0; // its answer to a sound came this long after it, beyond its latency (an echo without the dry signal)
    double ringOutSeconds = 0.0; // its output, once come, falls 60 dB below the loudest of its tail within this after the input stops
    double echoGapSeconds = 0.0; // its output, once come, fell silent for up to this long and sounded again (echoes after their dry sound)
    double releaseSeconds = 0.0; // a state its silent output does not show (a compressor's gain) recovers within this
    bool ringsPastBound = false; // it still rang at the longest the bench waits; ringOutSeconds is that bound
    double remainingDb = trelka::noLevelDb; // what it never fell below, dBFS; no level when it fell silent
    double stillChangingSeconds = 0.0; // a reading still moved after settling this long, the longest a reading settles; 0 when none did
    bool movesOverTime = false; // the same quiet sine, played at other moments, came out louder and softer by turns (an LFO)
};

// The longest ring-out a measurement settles for, s: a reverb of several seconds is waited out,
// a sound that goes on for good is not waited on for ever.
inline constexpr double longestRingOutSeconds = 10.0;

// In the user's words, what a result measured on this memory must say, a line each; none when
// nothing. Each fits the status block behind "A: ".
juce::StringArray memoryNotes (const PluginMemory& memory);

// What a plug-in that moves over time is said to do, behind its slot's name ("A ").
inline constexpr const char* movesOverTimeNote = "moves over time: its figures are one moment's";
} // namespace trelka::plugin
