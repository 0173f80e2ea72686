#pragma once

#include "ui/Chart.h"

namespace trelka::ui
{
// A curve's value as the pointer's read-out writes it, with the precision of its kind and the
// axis' unit: decibels and LUFS to 0.1 (a plus above zero on dB and dBc, as the axis writes
// them), milliseconds to 0.1 below 100 and whole above, percent to 2 significant digits,
// degrees and samples whole, a frequency in Hz or kHz to 3 or 4 significant digits as the axis
// writes it ("7.19 kHz"), anything else with the axis' decimals or 3 significant digits; "n/a"
// where the curve has no value. The pointer's x and a spectrogram's y read the same way.
juce::String readoutValue (double value, const Chart::Axis& axis);
} // namespace trelka::ui
