#pragma once

#include <juce_core/juce_core.h>

namespace trelka
{
// The words that agree with a count: `one` for exactly 1, `many` for any other count
// ("parameter jumps" / "parameters jump").
juce::String agreeing (juce::int64 count, const juce::String& one, const juce::String& many);

// The count, a space and the words that agree with it: "1 parameter jumps", "3 parameters jump",
// "0 parameters jump".
juce::String countText (juce::int64 count, const juce::String& one, const juce::String& many);
} // namespace trelka
