#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace trelka::plugin
{
// One of the editor's base sizes; the main view is always laid out at one of them and scaled.
struct EditorSize
{
    const char* name;
    int width;
    int height;
};

// Small, Medium and Large, all of aspect 5:3.
inline constexpr std::array<EditorSize, 3> editorSizes { { { "Small", 1100, 660 },
                                                           { "Medium", 1240, 744 },
                                                           { "Large", 1440, 864 } } };

inline constexpr float minimumScale = 0.85f;
inline constexpr float maximumScale = 2.0f;

int clampSizeIndex (int index);
float clampScale (float scale);

// The base size of a size index (clamped).
const EditorSize& editorSize (int index);

// The editor's width and height at a base size and scale, each rounded to the nearest pixel.
juce::Rectangle<int> scaledEditorBounds (int sizeIndex, float scale);

// The smallest and largest editor of a base size: 0.85 and 2 times it, rounded.
juce::Rectangle<int> minimumEditorBounds (int sizeIndex);
juce::Rectangle<int> maximumEditorBounds (int sizeIndex);

// The scale a width of the editor stands for at a base size, clamped.
float scaleForWidth (int width, int sizeIndex);

// The scale key's text: the scale in per cent, rounded, then "%" ("100%").
juce::String scaleText (float scale);
} // namespace trelka::plugin
