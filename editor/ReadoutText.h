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

// Milliseconds: "-" below 0; 2 decimals below 10, 1 below 100, else up to six significant
// digits; then " MS".
juce::String formatMs (double x);
// Seconds: "-" below 0; 3 decimals below 1, else 2; then " S".
juce::String formatSeconds (double x);
// "SILENT" for no level, else 1 decimal and " DBFS".
juce::String formatDbfs (double x);
// 4 decimals below 0.01, 3 below 1, else 2; then " %".
juce::String formatPercent (double x);
// "NONE" for no level, else 1 decimal and " DB".
juce::String formatDb (double x);
// "-" for no level, else 1 decimal, no unit.
juce::String formatLevel (double x);
// "-" for no level, "< -70" below -70, else 1 decimal, no unit.
juce::String formatLufs (double x);
} // namespace trelka::plugin
