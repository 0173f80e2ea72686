#include "engine/FractionalDelay.h"

#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka
{
namespace
{
// A drift is corrected by reading the capture at positions that sweep every phase, so any
// difference between phases is a modulation of everything played: the multitone's empty bins
// read it. 128 taps under β 18 keep every phase within −160 dB of the exact delay up to 0.45 fs,
// and the cubic read between rows 1/512 apart adds less than −190 dB.
constexpr int phases = 512;
constexpr int taps = 128;
constexpr int centreTap = 63;
constexpr double halfLength = 64.0;
constexpr double beta = 18.0;
} // namespace

FractionalDelayTable fractionalDelayTable()
{
    FractionalDelayTable table (phases + 3);
    const auto i0Beta = besselI0 (beta);

    for (int j = 0; j < phases + 3; ++j)
    {
        const auto delay = static_cast<double> (j - 1) / phases;
        std::array<double, taps> values {};
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
        {
            const auto x = k - centreTap - delay;
            const auto ratio = x / halfLength;
            const auto window = std::abs (ratio) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - ratio * ratio)) / i0Beta : 0.0;
            // The sinc's zeros are exact, so the whole-sample rows are single unit taps.
            const auto whole = std::abs (x - std::round (x)) < 1e-12;
            const auto sinc = whole ? (std::round (x) == 0.0 ? 1.0 : 0.0) : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            values[(size_t) k] = sinc * window;
            sum += values[(size_t) k];
        }
        for (int k = 0; k < taps; ++k)
            table[(size_t) j][(size_t) k] = values[(size_t) k] / sum;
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
    const auto f = u - e;

    // Cubic Lagrange weights of the rows for phases e − 1 .. e + 2 (rows e .. e + 3): at f = 0 the
    // row for phase e alone, so whole positions read their sample.
    const auto w0 = -f * (f - 1.0) * (f - 2.0) / 6.0;
    const auto w1 = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
    const auto w2 = -(f + 1.0) * f * (f - 2.0) / 2.0;
    const auto w3 = (f + 1.0) * f * (f - 1.0) / 6.0;
    const auto& r0 = table[(size_t) e];
    const auto& r1 = table[(size_t) e + 1];
    const auto& r2 = table[(size_t) e + 2];
    const auto& r3 = table[(size_t) e + 3];

    double sum = 0.0;
    const auto first = std::max (0, centreTap - i);
    const auto last = std::min (taps, n - i + centreTap);
    for (int k = first; k < last; ++k)
        sum += (w0 * r0[(size_t) k] + w1 * r1[(size_t) k] + w2 * r2[(size_t) k] + w3 * r3[(size_t) k]) * samples[i - centreTap + k];
    return static_cast<float> (sum);
}
} // namespace trelka
