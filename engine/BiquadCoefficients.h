#pragma once

#include <complex>

namespace trelka
{
// Normalised biquad coefficients (a0 = 1), run in transposed direct form II:
// y = b0·x + z1;  z1 = b1·x − a1·y + z2;  z2 = b2·x − a2·y.
// Default-constructed it is the identity.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // The complex response at a frequency, NaN in both parts when it cannot be computed.
    std::complex<double> response (double frequency, double sampleRate) const;
};
} // namespace trelka
