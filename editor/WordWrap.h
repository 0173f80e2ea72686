#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The text in lines of at most `widest` characters, broken at spaces, and inside a word longer
// than a line (a path) after a "/": never in the middle of a word a line can hold, so a message
// keeps its reason whole however long its path. Only a word with no such place is cut.
juce::StringArray wrapAtWords (const juce::String& text, int widest);
} // namespace trelka::plugin
