#pragma once

#include <juce_core/juce_core.h>

namespace trelka
{
// A sample rate for a person: kHz with as many decimals as it needs, "44.1 kHz", "48 kHz",
// "22.05 kHz".
juce::String rateText (double hz);
} // namespace trelka
