#pragma once

#include "ui/Curve.h"

#include <vector>

namespace trelka::plugin
{
// The curves as CSV text with "\n" line ends: the header "curve,x (<x unit>),y (<y unit>)", then
// one line per point whose y is finite: the curve's name (commas made spaces, trimmed), x and y
// with six decimals and a point. Gaps and infinite values leave no line; no curves leave the
// header alone.
juce::String curvesAsCsv (const std::vector<ui::Curve>& curves, const juce::String& xUnit, const juce::String& yUnit);
} // namespace trelka::plugin
