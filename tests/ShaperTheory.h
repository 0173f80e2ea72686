#pragma once

// The harmonics of the bench's memoryless references in closed form: the Fourier coefficients of
// a shape driven by a sine, by quadrature.

#include <cmath>
#include <functional>
#include <numbers>

namespace trelka::test
{
// The amplitude of harmonic `order` of shape(A·sin θ): (1/π)·|∫ shape(A sin θ)·e^(-i·order·θ) dθ|
// over a period, by the midpoint rule on 2^16 points (exact to rounding for the smooth shapes,
// and to 1e-5 relative for a hard clip's corners).
inline double shapeHarmonic (const std::function<double (double)>& shape, double amplitude, int order)
{
    constexpr int points = 1 << 16;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const auto theta = 2.0 * std::numbers::pi * (i + 0.5) / points;
        const auto y = shape (amplitude * std::sin (theta));
        re += y * std::cos (order * theta);
        im += y * std::sin (order * theta);
    }
    return 2.0 * std::hypot (re, im) / points;
}

// Harmonic `order` relative to the fundamental, dBc.
inline double shapeHarmonicDbc (const std::function<double (double)>& shape, double amplitude, int order)
{
    return 20.0 * std::log10 (shapeHarmonic (shape, amplitude, order) / shapeHarmonic (shape, amplitude, 1));
}
} // namespace trelka::test
