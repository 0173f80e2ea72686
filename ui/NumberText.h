#pragma once

#include <juce_core/juce_core.h>

namespace trelka::ui
{
// How the interface writes a plain number. A value that rounds to zero reads as zero: the
// screen never shows "-0.0".

// x with d fixed decimals (d at least 1).
juce::String decimalText (double x, int d);

// A number's text with "+" before it when the value is above zero: "+0.4" and "+0.0" for 0.04,
// but "0.0" for -0.04 and "-1.2".
juce::String signedText (double value, const juce::String& number);

// x rounded half away from zero, as a whole number; "-" when x is not finite.
juce::String wholeText (double x);

// x with n significant digits, and no decimals where its whole part already has n or more
// digits: 0.0123 -> "0.012", 12.3 -> "12", 123 -> "123" for n = 2; "0" for 0.
juce::String significantText (double x, int n);
} // namespace trelka::ui
