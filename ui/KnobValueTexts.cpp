/*
 * Writes a knob's raw value with its unit; 1500 as a frequency becomes "1.50 kHz".
 */
#include "ui/KnobValueTexts.h"

namespace trelka::ui
{
juce::String levelValueText (float value)
{
    return juce::String (value, 1) + " dBFS";
}

juce::String frequencyValueText (float value)
{
    if (value >= 1000.0f)
        return juce::String ((double) value / 1000.0, 2) + " kHz";
    return juce::String (juce::roundToInt (value)) + " Hz";
}
} // namespace trelka::ui
