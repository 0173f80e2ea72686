#pragma once

#include "engine/SimdLevel.h"

#include <vector>

namespace trelka
{
// The 4x oversampling interpolator: four phases of 48 taps of a Kaiser-windowed sinc (beta 8,
// half-length 24 samples), phase k evaluating position j + k/4 from samples j − 24 .. j + 23.
// The phases are not normalised.
std::vector<std::vector<double>> truePeakTable();

// The larger of the largest absolute sample and the largest absolute value interpolated at the
// quarter positions between them; linear. The first and last 24 samples get no interpolated
// points around them, so a channel of 48 samples or fewer reads its sample peak.
double truePeak (const float* samples, int count);

namespace detail
{
// truePeak at a chosen instruction-set level; truePeak itself runs the fastest this processor has.
double truePeak (const float* samples, int count, SimdLevel level);
} // namespace detail
} // namespace trelka
