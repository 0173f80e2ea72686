#pragma once

// The closed form of the bench's comb reference, which the tests hold its measurements to.

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace trelka::test
{
// "comb:1:241", y[n] = x[n] + g·y[n - 241] with 60 dB of decay in 1 s (g = 10^(-3·241 / fs)), at
// a frequency: 1 / (1 - g·e^(-iω·241)).
inline std::complex<double> combResponse (double hz, double rate = 48000.0)
{
    const auto g = std::pow (10.0, -3.0 * 241.0 / rate);
    return 1.0 / (1.0 - g * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * 241.0 / rate));
}

inline double combGainDb (double hz, double rate = 48000.0)
{
    return 20.0 * std::log10 (std::abs (combResponse (hz, rate)));
}
} // namespace trelka::test
