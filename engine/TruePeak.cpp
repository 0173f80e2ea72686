/*
 * Finds the peak of a signal between its samples as well as on them, by interpolating at quarter
 * positions. truePeakTable computes the windowed-sinc taps, interpolatorPhases keeps a flat copy
 * of the three phases that need evaluating, and detail::truePeak passes that copy to the kernel
 * built for the chosen instruction set.
 */
#include "engine/TruePeak.h"

#include "engine/SignalHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
    #define TRELKA_HAS_AVX2_KERNELS 1
#else
    #define TRELKA_HAS_AVX2_KERNELS 0
#endif

namespace trelka
{
namespace
{
constexpr int interpolatorTaps = 48;
constexpr int interpolatorHalf = interpolatorTaps / 2;
constexpr int phaseCount = 4;

// The three phases that are evaluated (phase 0 is the sample itself), as flat arrays.
using InterpolatorPhases = std::array<std::array<double, interpolatorTaps>, phaseCount - 1>;

const InterpolatorPhases& interpolatorPhases()
{
    // Built on the first call and shared by later ones; the initialisation of a local static is
    // thread-safe. Phase k lands in row k - 1.
    static const auto phases = []
    {
        const auto table = truePeakTable();
        InterpolatorPhases flat {};
        for (int k = 1; k < phaseCount; ++k)
            for (int t = 0; t < interpolatorTaps; ++t)
                flat[(size_t) k - 1][(size_t) t] = table[(size_t) k][(size_t) t];
        return flat;
    }();
    return phases;
}

// The kernel once per instruction set, as for the transforms (see FftKernels.cpp).
namespace portable
{
#include "engine/SimdVector.inl"
#include "engine/TruePeakKernel.inl"
} // namespace portable

#if TRELKA_HAS_AVX2_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2
{
// Defined for this one include only, so the portable copy above is built without it; the two
// namespaces keep the copies' names apart.
#define TRELKA_AVX_VECTORS 1
#include "engine/SimdVector.inl"
#undef TRELKA_AVX_VECTORS
#include "engine/TruePeakKernel.inl"
} // namespace avx2
#pragma GCC pop_options
#endif
} // namespace

std::vector<std::vector<double>> truePeakTable()
{
    const auto i0Beta = besselI0 (8.0);
    std::vector<std::vector<double>> table (phaseCount, std::vector<double> (interpolatorTaps));

    for (int k = 0; k < phaseCount; ++k)
    {
        for (int t = 0; t < interpolatorTaps; ++t)
        {
            // Distance from tap t to the wanted position, in samples: for k = 2, taps 24 and 25
            // lie at 0.5 and -0.5, halfway between two samples.
            const auto x = interpolatorHalf + k / 4.0 - t;
            const auto r = x / interpolatorHalf;
            // At k = 1, tap 0 lies 24.25 samples away, outside the window; the test gives it 0 and
            // keeps the square root from a negative argument.
            const auto window = std::abs (r) < 1.0 ? besselI0 (8.0 * std::sqrt (1.0 - r * r)) / i0Beta : 0.0;
            const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            table[(size_t) k][(size_t) t] = sinc * window;
        }
    }

    return table;
}

double truePeak (const float* samples, int count)
{
    return detail::truePeak (samples, count, fastestSimdLevel());
}

namespace detail
{
double truePeak (const float* samples, int count, SimdLevel level)
{
    const auto& phases = interpolatorPhases();
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::truePeakKernel (samples, count, phases);
#endif
    return portable::truePeakKernel (samples, count, phases);
}
} // namespace detail
} // namespace trelka
