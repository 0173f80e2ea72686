#pragma once

#include <juce_core/juce_core.h>

namespace trelka::ui
{
// Anything that can list every text it may draw.
class TextSource
{
public:
    virtual ~TextSource() = default;

    // Appends the texts to the array.
    virtual void collectTexts (juce::StringArray& texts) = 0;
};
} // namespace trelka::ui
