#pragma once

#include <juce_core/juce_core.h>

namespace trelka
{
// A frequency as an axis, read-out or note text: "20", "62.5", "1k", "1.50k", "12.5k", or with
// units "20 Hz", "1 kHz".
juce::String frequencyText (double value, bool withUnit);
} // namespace trelka
