#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// A level in dB (or a value in dB made from levels) for a report table: "n/a" when it is not
// finite or marks no level (at or below -299 dB); otherwise as valueText writes it.
juce::String numberText (double value, int decimals);

// A distortion reading in dB re its fundamental for a report table: "float noise" where it lies
// under trelka::floatNoiseDb, as the screen says of it; otherwise as numberText writes it.
juce::String distortionText (double db, int decimals);

// A value of any other quantity (degrees, milliseconds, percent, hertz) for a report table:
// "n/a" only when it is not finite, where nothing was measured; otherwise JUCE's text of it with
// that many decimals (its general form for 0). A value that rounds to zero reads without a sign:
// "0.00", never "-0.00". A phase of -300 degrees is a value like any other.
juce::String valueText (double value, int decimals);

// A percentage for a report, as the screen writes it: two significant digits (whole from 10 up,
// "0.0000026" for a product 152 dB down), "0" for nothing, "n/a" when it was not measured.
juce::String percentText (double percent);

// A reading a folded line (or another product not read) can reach reads "aliased": it is not the
// plug-in's own; otherwise its text.
juce::String readingText (const juce::String& text, bool aliased);

// A distortion reading (dB re its fundamental) as a report table writes it: "aliased" where a
// folded line can reach it, "under X" where it lies under the analysis' floor (X, when finite:
// the most it can be), else as distortionText writes it.
juce::String distortionReadingText (double db, bool aliased, double floorDb, int decimals);

// What is said of a THD where no harmonic lies under Nyquist.
inline constexpr const char* noHarmonicText = "no harmonic under Nyquist";

// The gain of a point measured with a sine of `inputDb`, as a report gives it: no level when
// the output was none (the gain then only says the output's floor less the input).
double gainOfOutputDb (double gainDb, double inputDb);

// The gains of points measured at these input levels (one level for all when `inputsDb` holds
// one), each through gainOfOutputDb.
std::vector<double> gainsOfOutputsDb (const std::vector<double>& gainsDb, const std::vector<double>& inputsDb);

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
