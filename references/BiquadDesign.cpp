/*
 * Turns a sample rate, frequency, q and gain into biquad coefficients already divided by a0, the
 * form BiquadState runs. The frequency first passes through highestDesignFrequency, so 20 kHz at a
 * rate of 32 kHz is designed at 15.68 kHz. Low-pass and high-pass go through one helper and differ
 * only in its flag.
 */
#include "references/BiquadDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka
{
double highestDesignFrequency (double sampleRate)
{
    return 0.49 * sampleRate;
}

BiquadCoefficients makePeakFilter (double sampleRate, double frequency, double q, double gainDb)
{
    // The square root of the linear gain. At +6 dB it is about 1.41, and the gain at the centre is
    // its square, about 2. A negative gain makes the exact inverse of the same boost.
    const auto a = std::pow (10.0, gainDb / 40.0);
    const auto w = 2.0 * std::numbers::pi * std::min (frequency, highestDesignFrequency (sampleRate)) / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha / a;

    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = -2.0 * std::cos (w) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = -2.0 * std::cos (w) / a0;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

namespace
{
// The cookbook's low- and high-pass share their poles; their zeros sit at Nyquist or at DC.
BiquadCoefficients passFilter (double sampleRate, double frequency, double q, bool high)
{
    const auto w = 2.0 * std::numbers::pi * std::min (frequency, highestDesignFrequency (sampleRate)) / sampleRate;
    const auto c = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * q);
    const auto a0 = 1.0 + alpha;
    const auto edge = high ? 1.0 + c : 1.0 - c;

    BiquadCoefficients result;
    result.b0 = edge / 2.0 / a0;
    result.b1 = (high ? -edge : edge) / a0;
    result.b2 = edge / 2.0 / a0;
    result.a1 = -2.0 * c / a0;
    result.a2 = (1.0 - alpha) / a0;
    return result;
}
} // namespace

BiquadCoefficients makeLowPassFilter (double sampleRate, double frequency, double q)
{
    return passFilter (sampleRate, frequency, q, false);
}

BiquadCoefficients makeHighPassFilter (double sampleRate, double frequency, double q)
{
    return passFilter (sampleRate, frequency, q, true);
}
} // namespace trelka
