#include "engine/TruePeak.h"

#include "engine/SignalHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace trelka
{
namespace
{
constexpr int taps = 48;
constexpr int halfTaps = taps / 2;
constexpr int phases = 4;
} // namespace

std::vector<std::vector<double>> truePeakTable()
{
    const auto i0Beta = besselI0 (8.0);
    std::vector<std::vector<double>> table (phases, std::vector<double> (taps));

    for (int k = 0; k < phases; ++k)
    {
        for (int t = 0; t < taps; ++t)
        {
            const auto x = halfTaps + k / 4.0 - t;
            const auto r = x / halfTaps;
            const auto window = std::abs (r) < 1.0 ? besselI0 (8.0 * std::sqrt (1.0 - r * r)) / i0Beta : 0.0;
            const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            table[(size_t) k][(size_t) t] = sinc * window;
        }
    }

    return table;
}

double truePeak (const float* samples, int count)
{
    // Flat copies of the three phases that are evaluated (phase 0 is the sample itself).
    static const auto interpolated = []
    {
        const auto table = truePeakTable();
        std::array<std::array<double, taps>, phases - 1> flat {};
        for (int k = 1; k < phases; ++k)
            for (int t = 0; t < taps; ++t)
                flat[(size_t) k - 1][(size_t) t] = table[(size_t) k][(size_t) t];
        return flat;
    }();

    double peak = 0.0;
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, (double) std::abs (samples[i]));

    if (count <= taps)
        return peak;

    // The three phases and the even and odd taps are summed apart: six independent sums keep the
    // processor busy where one running sum would wait for each addition.
    const auto& [p1, p2, p3] = interpolated;
    for (int j = halfTaps; j < count - halfTaps; ++j)
    {
        const auto* window = samples + j - halfTaps;
        double even1 = 0.0, even2 = 0.0, even3 = 0.0, odd1 = 0.0, odd2 = 0.0, odd3 = 0.0;
        for (size_t t = 0; t < (size_t) taps; t += 2)
        {
            const double a = window[t], b = window[t + 1];
            even1 += a * p1[t];
            even2 += a * p2[t];
            even3 += a * p3[t];
            odd1 += b * p1[t + 1];
            odd2 += b * p2[t + 1];
            odd3 += b * p3[t + 1];
        }
        peak = std::max ({ peak, std::abs (even1 + odd1), std::abs (even2 + odd2), std::abs (even3 + odd3) });
    }

    return peak;
}
} // namespace trelka
