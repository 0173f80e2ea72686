/*
 * Evaluates the biquad's transfer function at one point of the unit circle, giving NaN where the
 * denominator is zero or not finite.
 */
#include "engine/BiquadCoefficients.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace trelka
{
std::complex<double> BiquadCoefficients::response (double frequency, double sampleRate) const
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto w = 2.0 * std::numbers::pi * frequency / sampleRate;
    // This is e^(−jw), a delay of one sample, hence the minus on the sine.
    const std::complex<double> z (std::cos (w), -std::sin (w));
    const auto numerator = b0 + b1 * z + b2 * z * z;
    const auto denominator = 1.0 + a1 * z + a2 * z * z;

    // A zero sample rate ends here, since w is then infinite or NaN.
    if (! std::isfinite (denominator.real()) || ! std::isfinite (denominator.imag()))
        return { nan, nan };

    // Divide by the larger part first so that neither the divisor nor the result overflows.
    const auto scale = std::max (std::abs (denominator.real()), std::abs (denominator.imag()));
    // Zero is a pole exactly at this frequency: a1 = −1, a2 = 0 at 0 Hz gives 1 − 1.
    if (scale == 0.0 || ! std::isfinite (scale))
        return { nan, nan };

    const auto scaledNumerator = numerator / scale;
    const auto scaledDenominator = denominator / scale;
    // The larger part is now ±1, so this lies between 1 and 2.
    const auto divisor = std::norm (scaledDenominator);
    if (divisor == 0.0 || ! std::isfinite (divisor))
        return { nan, nan };

    return scaledNumerator * std::conj (scaledDenominator) / divisor;
}
} // namespace trelka
