#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The report's log: the text and a line end on standard output as UTF-8, flushed at once. One
// whole line per call, so lines of one writer never interleave.
void logLine (const juce::String& text);

// A table as the console shows it: each column as wide as its longest cell plus two, the cells
// padded on the right and joined, trailing spaces cut, each line led by two spaces. The header
// line comes first, then one line per row; a row longer than the header adds columns.
juce::StringArray consoleTableLines (const juce::StringArray& header, const std::vector<juce::StringArray>& rows);
} // namespace trelka::plugin
