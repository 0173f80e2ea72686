#pragma once

#include "engine/FftPlan.h"
#include "engine/SimdLevel.h"

#include <complex>

namespace trelka::detail
{
// The fast transforms behind Fft and RealFft, at a chosen instruction-set level. Each call works
// in a WorkSpace lent to it alone, so a plan may serve several threads at once.

// In place on plan.size interleaved values: forward unscaled, inverse scaled by 1/plan.size.
void complexTransform (const FftPlan& plan, std::complex<double>* data, bool inverse, SimdLevel level);

// The real transform of n = 2·half.size points (n >= 4): the input zero-padded or truncated to n
// samples, n/2 + 1 unscaled bins out.
void realForward (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count,
                  std::complex<double>* output, SimdLevel level);

// Its inverse, scaled by 1/n; the imaginary parts of bins 0 and n/2 are not read.
void realInverse (const FftPlan& half, const RealFftTwiddles& twiddles, const std::complex<double>* bins,
                  double* output, SimdLevel level);
} // namespace trelka::detail
