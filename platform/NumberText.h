#pragma once

#include <juce_core/juce_core.h>

namespace trelka
{
// Reads a decimal number from text that came from outside, in the form JUCE's getDoubleValue
// reads: leading white space, one sign, digits with an optional fraction, an optional exponent,
// or "nan" or "inf" in any case; whatever follows is ignored, and text without a number reads
// as 0. Unlike JUCE's reader it cannot overflow: a magnitude beyond the double range reads as
// infinity, one below it as 0, whatever the number of digits.
double readDouble (const juce::String& text) noexcept;

// Reads a whole number in the form JUCE's getIntValue reads (leading white space, an optional
// minus, digits; text without digits reads as 0), limited to the int range instead of
// overflowing.
int readInteger (const juce::String& text) noexcept;
// How many decimals write x with n significant digits: 0 or fewer where its whole part already
// has n digits. Counted from x as it rounds, so a value that rounds up into the next decade
// (0.0099996, 9.96 for n = 2) gets one fewer ("0.010", "10"). 0 for 0 or a value not finite.
int significantDecimals (double x, int n) noexcept;
} // namespace trelka
