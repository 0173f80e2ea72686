#pragma once

#include "engine/BiquadCoefficients.h"

namespace trelka
{
// One channel's state of a biquad in transposed direct form II.
struct BiquadState
{
    double z1 = 0.0, z2 = 0.0;

    double process (const BiquadCoefficients& c, double x) noexcept
    {
        const auto y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void clear() noexcept { z1 = z2 = 0.0; }
};
} // namespace trelka
