#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace trelka::plugin
{
// Where the help overlay draws, for its size: a left column with the product line, the title and
// the paragraphs, and a key column of 250 pixels (less when narrow) on the right. Heights taken
// one after the other from the inner height never take more than what remains.
struct HelpLayout
{
    juce::Rectangle<float> background; // the rounded panel
    juce::Rectangle<float> productLine;
    juce::Rectangle<float> title;
    float textLeft = 0.0f;        // the paragraphs' left edge
    float textWidth = 0.0f;       // the left column's width: 0 below 340 pixels
    float paragraphsTop = 0.0f;   // where the first paragraph starts
    float paragraphsHeight = 0.0f; // the height that remains for them
    juce::Rectangle<float> keysTitle;
    std::array<juce::Rectangle<float>, 12> keys;     // the key texts
    std::array<juce::Rectangle<float>, 12> meanings; // what each key does
    juce::Rectangle<float> rule;   // between the columns
    juce::Rectangle<float> footer;
};

HelpLayout helpLayout (float width, float height);

// The gap below one paragraph of the given height: the next one starts this much lower, never
// more than `remaining`.
float paragraphStep (float layoutHeight, float remaining);
} // namespace trelka::plugin
