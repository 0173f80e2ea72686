#pragma once

#include <juce_core/juce_core.h>

namespace trelka::ui
{
// The TEST LEVEL knob's value: "-18.0 dBFS".
juce::String levelValueText (float value);

// The FREQUENCY knob's value: "997 Hz", or from 1000 Hz on in kHz with 2 decimals ("1.00 kHz").
juce::String frequencyValueText (float value);
} // namespace trelka::ui
