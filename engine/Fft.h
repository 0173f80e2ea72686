#pragma once

#include "engine/FftPlan.h"

#include <complex>
#include <cstddef>
#include <vector>

namespace trelka
{
// In-place complex transform of a power-of-two size. The tables are built once and never change,
// and each transform works in space lent to it alone, so one object serves several threads at
// once. bitReversal and twiddles are the tables of the radix-2 algorithm the results are defined
// by; the transform itself runs on the faster plan's tables.
class Fft
{
public:
    explicit Fft (size_t n);

    // Forward X[k] = Σ x[t]·e^(−2πikt/n), unscaled; inverse scaled by 1/n. Sizes below 2 do nothing.
    void transform (std::complex<double>* data, bool inverse) const;

    const size_t size;
    const std::vector<int> bitReversal;
    const std::vector<std::complex<double>> twiddles;

private:
    const detail::FftPlan plan;
};

// Transform of n real samples through a complex transform of n/2 points.
class RealFft
{
public:
    explicit RealFft (size_t n);

    // Zero-pads or truncates the input to n samples and writes n/2 + 1 unscaled bins.
    void forward (const double* input, size_t count, std::complex<double>* output) const;

    // The exact inverse of forward (scaled by 1/n); the imaginary parts of bins 0 and n/2 are ignored.
    void inverse (const std::complex<double>* bins, double* output) const;

    const size_t size;
    const detail::FftPlan half; // the complex transform of n/2 points (its plan alone: the radix-2 tables would go unused)
    const std::vector<std::complex<double>> postTwiddles;

private:
    const detail::RealFftTwiddles twiddleRows; // postTwiddles as two rows, for the vector kernels
};

// The process-wide transform of size n, built on first use and kept until the process ends.
const RealFft& realFftFor (size_t n);

// n/2 + 1 bins of the samples, zero-padded or truncated to n.
std::vector<std::complex<double>> forwardRealFft (const std::vector<double>& samples, size_t n);

// n samples from the first n/2 + 1 bins; missing bins count as zero, extra ones are ignored.
std::vector<double> inverseRealFft (const std::vector<std::complex<double>>& bins, size_t n);
} // namespace trelka
