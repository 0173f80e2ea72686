/*
 * Turns what is known of a plug-in's memory into notes for the user: each condition that holds
 * adds one line, in a fixed order, and none gives an empty list.
 */
#include "jobs/PluginMemory.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
// One decimal, halves away from zero (JUCE's own text rounds them to even).
juce::String oneDecimal (double x)
{
    // For example, -40.25 becomes -402.5, rounds to -403 and is shown as -40.3.
    return juce::String (std::round (x * 10.0) / 10.0, 1);
}
} // namespace

juce::StringArray memoryNotes (const PluginMemory& memory)
{
    juce::StringArray notes;
    if (! trelka::isNoLevel (memory.remainingDb))
        notes.add ("never fell silent: " + oneDecimal (memory.remainingDb) + " dBFS remained between renders");
    if (memory.ringsPastBound)
        notes.add ("still ringing after " + juce::String (juce::roundToInt (memory.ringOutSeconds))
                   + " s: its ring may be in the figures");
    if (memory.stillChangingSeconds > 0.0)
        notes.add ("settled " + juce::String (juce::roundToInt (memory.stillChangingSeconds)) + " s, still changing");
    if (memory.movesOverTime)
        notes.add (movesOverTimeNote);
    return notes;
}
} // namespace trelka::plugin
