#include "engine/FractionalDelay.h"

#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka
{
namespace
{
constexpr int phases = 1024;
constexpr int taps = 64;
constexpr int centreTap = 31;
constexpr double halfLength = 32.0;
constexpr double beta = 9.0;
} // namespace

FractionalDelayTable fractionalDelayTable()
{
    FractionalDelayTable table (phases + 1);
    const auto i0Beta = besselI0 (beta);

    for (int j = 0; j <= phases; ++j)
    {
        std::array<double, taps> values {};
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
        {
            const auto x = k - centreTap - static_cast<double> (j) / phases;
            const auto ratio = x / halfLength;
            const auto window = std::abs (ratio) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - ratio * ratio)) / i0Beta : 0.0;
            const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            values[(size_t) k] = sinc * window;
            sum += values[(size_t) k];
        }
        for (int k = 0; k < taps; ++k)
            table[(size_t) j][(size_t) k] = static_cast<float> (values[(size_t) k] / sum);
    }
    return table;
}

float readFractional (const float* samples, int n, double position)
{
    static const FractionalDelayTable table = fractionalDelayTable();

    // Far outside the signal every tap meets a zero; checking first also keeps a huge or NaN
    // position from being converted to an int.
    if (! (position > -halfLength - 1.0 && position < n + halfLength))
        return 0.0f;

    const auto i = static_cast<int> (std::floor (position));
    const auto u = (position - i) * phases;
    const auto e = std::min (static_cast<int> (u), phases - 1);
    const auto f = static_cast<float> (u - e);
    const auto& lower = table[(size_t) e];
    const auto& upper = table[(size_t) e + 1];

    float sum = 0.0f;
    const auto first = std::max (0, centreTap - i);
    const auto last = std::min (taps, n - i + centreTap);
    for (int k = first; k < last; ++k)
        sum += (lower[(size_t) k] + (upper[(size_t) k] - lower[(size_t) k]) * f) * samples[i - centreTap + k];
    return sum;
}
} // namespace trelka
