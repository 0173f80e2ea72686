#pragma once

#include "ui/NumberText.h"

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// How the main view writes numbers. Levels at or below -299 dB are the engine's "no level" and
// are never written as numbers. No read-out shows "-0.0".

using ui::decimalText;
using ui::wholeText;

// x with d decimals, a whole number for d = 0.
juce::String formatNumber (double x, int d);

// Milliseconds: "N/A" below 0 (not measured); 1 decimal below 100, else whole; then " MS".
juce::String formatMs (double x);
// Seconds: "N/A" below 0 (not measured); 3 decimals below 1, else 2; then " S".
juce::String formatSeconds (double x);
// "SILENT" for no level, else 1 decimal and " DBFS".
juce::String formatDbfs (double x);
// 2 significant digits (whole from 10 up), 0 for anything below; then " %".
juce::String formatPercent (double x);
// "NONE" for no level, else 1 decimal and " DB".
juce::String formatDb (double x);
// A gain: "N/A" where none was measured (not finite, or at or below -199 dB: the engines floor
// gains at -200, and one taken from no level lies lower still), else 1 decimal and " DB".
juce::String formatGainDb (double x);
// "-" for no level, else 1 decimal, no unit.
juce::String formatLevel (double x);
// "-" for no level, "< -70" below -70, else 1 decimal, no unit.
juce::String formatLufs (double x);
} // namespace trelka::plugin
