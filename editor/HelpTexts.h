#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace trelka::plugin
{
// What the help overlay says about one tab: its title and two to four paragraphs.
struct HelpSection
{
    juce::String title;
    std::vector<juce::String> paragraphs;
};

// The section of a tab number (0 LINEAR to 11 PROGRAM, the "tab" setting's numbering): the
// first for a negative tab, the last for one beyond the table.
const HelpSection& helpSection (int tab);

// The number of sections, one per tab.
int numHelpSections();

// The keyboard keys and what each does, in the order the overlay lists them.
const std::array<std::pair<const char*, const char*>, 12>& keyHelp();
} // namespace trelka::plugin
