/*
 * Turns a size index and a window scale into editor pixels, and a width back into a scale. Every
 * lookup of a base size clamps the index, so a stale one still yields a real entry;
 * scaledEditorBounds takes its scale as given.
 */
#include "editor/EditorGeometry.h"

namespace trelka::plugin
{
int clampSizeIndex (int index)
{
    return juce::jlimit (0, static_cast<int> (editorSizes.size()) - 1, index);
}

float clampScale (float scale)
{
    return juce::jlimit (minimumScale, maximumScale, scale);
}

const EditorSize& editorSize (int index)
{
    return editorSizes[static_cast<size_t> (clampSizeIndex (index))];
}

juce::Rectangle<int> scaledEditorBounds (int sizeIndex, float scale)
{
    const auto& size = editorSize (sizeIndex);
    return { juce::roundToInt (scale * static_cast<float> (size.width)),
             juce::roundToInt (scale * static_cast<float> (size.height)) };
}

juce::Rectangle<int> minimumEditorBounds (int sizeIndex)
{
    return scaledEditorBounds (sizeIndex, minimumScale);
}

juce::Rectangle<int> maximumEditorBounds (int sizeIndex)
{
    return scaledEditorBounds (sizeIndex, maximumScale);
}

float scaleForWidth (int width, int sizeIndex)
{
    return clampScale (static_cast<float> (width) / static_cast<float> (editorSize (sizeIndex).width));
}

juce::String scaleText (float scale)
{
    return juce::String (juce::roundToInt (scale * 100.0f)) + "%";
}
} // namespace trelka::plugin
