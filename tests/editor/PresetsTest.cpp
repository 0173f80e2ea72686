/*
 * Checks how a preset index expands into an ordered list of parameter writes, and which name and
 * status text go with it. Each write is flattened to "id=value", so one list comparison covers
 * ids, values and order together.
 */
#include "editor/Presets.h"

#include <gtest/gtest.h>

namespace
{
using namespace trelka::plugin;

juce::StringArray writesOf (int index)
{
    juce::StringArray texts;
    for (const auto& write : presetWrites (index))
        texts.add (juce::String (write.id) + "=" + juce::String (write.value));
    return texts;
}

TEST (Presets, WriteTheirViewThenWhatTheySetThenLiveThenTheTab)
{
    struct Case
    {
        int index;
        juce::StringArray writes;
        const char* name;
    };
    const Case cases[] = {
        { 0, { "view=0", "level=-18", "live=1", "tab=0" }, "EQ" },
        { 1, { "hview=0", "level=-12", "live=1", "tab=1" }, "Saturation" },
        { 2, { "yview=0", "freq=997", "live=1", "tab=3" }, "Compressor" }, // level 0 keeps the level
        { 3, { "tview=0", "level=-12", "live=1", "tab=4" }, "Reverb" },     // frequency 0 keeps it
        { 4, { "dview=1", "freq=997", "live=1", "tab=2" }, "Limiter" },
        { -1, { "view=0", "level=-18", "live=1", "tab=0" }, "EQ" },         // clamped
        { 5, { "dview=1", "freq=997", "live=1", "tab=2" }, "Limiter" },
    };
    // An index outside 0 to 4 takes the nearest preset, for the writes and the name alike: -1
    // gives EQ and 5 gives Limiter.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (writesOf (c.index), c.writes);
        EXPECT_EQ (presetName (c.index), c.name);
    }
    EXPECT_EQ (presetStatus (1), "Preset: Saturation, harmonics against frequency at -12 dBFS");
}
} // namespace
