#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// A value for a report table: "n/a" when it is not finite or marks no level (at or below
// -299 dB); otherwise JUCE's text of it with that many decimals (its general form for 0).
juce::String numberText (double value, int decimals);

// A level for a file name: "m" below zero, else "p", then the magnitude without decimals
// (m18, p0, p6).
juce::String signedNumberText (double value);

// The text with every character dropped but a-z, A-Z, 0-9, "-", "_" and ".".
juce::String legalFileName (const juce::String& text);

// The curve (xs ascending, ys alike long) at x, linear in log x between its neighbours. NaN for
// an empty or mismatched curve or an x outside it. Between a finite and a non-finite point it
// is the nearer of the two.
double interpolateLogFrequency (const std::vector<double>& xs, const std::vector<double>& ys, double x);
} // namespace trelka::plugin
