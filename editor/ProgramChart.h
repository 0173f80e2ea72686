#pragma once

#include "editor/CurvePlan.h"

namespace trelka::plugin
{
// The PROGRAM tab ("rview"): 0 the long-term spectra of the input and of each output, 1 each
// output against the input, 2 the spectrogram of A's output, 3 A's output against what is left
// of B nulled against it. NULL names the pair of renders the null worker is to take.
CurvePlan planProgramChart (const ChartInput& input);
} // namespace trelka::plugin
