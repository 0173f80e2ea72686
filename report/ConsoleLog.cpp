/*
 * Writes single lines to standard output and lays out tables as aligned plain text, returned as
 * lines without printing them.
 */
#include "report/ConsoleLog.h"

#include <cstdio>

namespace trelka::plugin
{
void logLine (const juce::String& text)
{
    // Joined first, so that text and line end leave in one fwrite; the size counts UTF-8 bytes,
    // not characters.
    const auto line = (text + "\n").toStdString();
    std::fwrite (line.data(), 1, line.size(), stdout);
    std::fflush (stdout);
}

juce::StringArray consoleTableLines (const juce::StringArray& header, const std::vector<juce::StringArray>& rows)
{
    std::vector<int> widths (static_cast<size_t> (header.size()), 0);
    const auto widen = [&widths] (const juce::StringArray& cells)
    {
        for (int i = 0; i < cells.size(); ++i)
        {
            if (static_cast<size_t> (i) >= widths.size())
                widths.push_back (0);
            widths[static_cast<size_t> (i)] = juce::jmax (widths[static_cast<size_t> (i)], cells[i].length() + 2);
        }
    };
    // All cells are measured before any line is built, because one long cell in the last row
    // widens its column everywhere: 4 characters in the header and 7 below make it 9 wide.
    widen (header);
    for (const auto& row : rows)
        widen (row);

    const auto lineOf = [&widths] (const juce::StringArray& cells)
    {
        juce::String line;
        for (int i = 0; i < cells.size(); ++i)
            line << cells[i].paddedRight (' ', widths[static_cast<size_t> (i)]);
        return "  " + line.trimEnd();
    };

    juce::StringArray lines;
    lines.add (lineOf (header));
    for (const auto& row : rows)
        lines.add (lineOf (row));
    return lines;
}
} // namespace trelka::plugin
