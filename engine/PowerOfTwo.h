#pragma once

namespace trelka
{
// The smallest power of two, from 1, not below value: the transform length every block and period
// of the engine is rounded up to. It stops at 2^30, so no value overflows it.
inline int powerOfTwoAtLeast (double value)
{
    int n = 1;
    while (n < value && n < (1 << 30))
        n *= 2;
    return n;
}
} // namespace trelka
