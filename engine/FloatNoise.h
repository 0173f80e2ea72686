#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka
{
// The bench renders through floats, which hold 2^-24 of their value: distortion read more than
// 150 dB under its fundamental (or, for a Hammerstein branch, under the input) is the float noise
// of the arithmetic, not a figure of the plug-in. The screen draws no curve of it, the report
// writes "float noise" for it and results.json null, and each says why in the same words.
inline constexpr double floatNoiseDb = -150.0;

// A product 140 dB or more under its tone is what a float's arithmetic makes of it in any device:
// no folded line is learned from it, and none makes a reading that low aliased.
inline constexpr double arithmeticShare = 1e-7;

// floatNoiseDb as a share of the level the arithmetic works at, an amplitude ratio.
inline constexpr double floatNoiseShare = 3.1622776601683794e-8;

// The level, dB, at which a device's arithmetic works on a tone: the louder of the tone played in
// and its answer. A filter that takes 24 dB off a tone still rounds at the level it was given.
double arithmeticLevelDb (double stimulusDb, double answerDb);

// Whether a line at lineDb (dB, absolute) is the float noise of the arithmetic beside a tone played
// at stimulusDb and answered at answerDb: floatNoiseDb or more under arithmeticLevelDb. A line of
// no level (-300) is too.
bool isFloatNoiseLine (double lineDb, double stimulusDb, double answerDb);

// Whether a distortion reading lies under floatNoiseDb: a harmonic of exactly nothing (-300 dB)
// beside a fundamental is too. A reading not made (NaN) is not.
bool isFloatNoise (double db);

// The readings with a gap (NaN) in place of each that is float noise.
std::vector<double> withoutFloatNoise (std::vector<double> readings);

// What is said of readings that are float noise at every point where some was made:
// "<what> under -150 <unit> at every <every>: the float noise of the arithmetic". Empty when
// some reading lies above floatNoiseDb or none was made.
juce::String floatNoiseText (const juce::String& what, const std::vector<std::vector<double>>& rows, const juce::String& unit,
                             const juce::String& every);
} // namespace trelka
