#pragma once

#include "engine/Scope.h"
#include "report/SectionParts.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace trelka::plugin
{
// The half-width of the transfer chart's square: A's largest sample, input or output, times
// 1.08, at least 0.05. B never widens it.
double scopeRange (const trelka::Scope& a);

// The waveform at the middle level, and the input against the output over one period at each
// of `levels` (A solid, B dashed after it in the same colour).
std::vector<SectionChart> scopeCharts (double freqHz, const std::vector<double>& levels, const trelka::Scope& a,
                                       const trelka::Scope* b, const juce::String& subtitle);
} // namespace trelka::plugin
