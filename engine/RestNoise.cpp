/*
 * Takes two figures from one recording: a noise density per bin from the silence at its start, and
 * a mean rounding power from all its samples. The constructor works both out once; the public
 * queries only look up the density at a frequency and add the rounding, each with its own weight.
 */
#include "engine/RestNoise.h"

#include "engine/Fft.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>

namespace trelka::detail
{
std::vector<double> overNineBins (const std::vector<double>& power, double scale)
{
    std::vector<double> averaged (power.size(), 0.0);
    for (size_t b = 0; b < power.size(); ++b)
    {
        // b is unsigned, so the low end is tested before subtracting. The divisor follows the
        // window: in a long spectrum bin 1 averages bins 0 to 5 and divides by 6.
        const auto first = b < 4 ? 0 : b - 4;
        const auto last = std::min (power.size() - 1, b + 4);
        double total = 0.0;
        for (auto i = first; i <= last; ++i)
            total += power[i];
        averaged[b] = total / static_cast<double> (last - first + 1) * scale;
    }
    return averaged;
}

RestNoise::RestNoise (const std::vector<double>& recording, int silentSamples, double sampleRate) : rate (sampleRate)
{
    double power = 0.0;
    for (const auto x : recording)
        power += x * x;
    // A float's rounding error is uniform over ±2⁻²⁴ of the value: a variance of x²·2⁻⁴⁸/3.
    if (! recording.empty())
        rounding = power / static_cast<double> (recording.size()) * std::ldexp (1.0, -48) / 3.0;

    // Welch: Hann segments half overlapping, averaged, then over nine neighbouring bins.
    const auto window = hannWindow (segment);
    double windowPower = 0.0;
    for (const auto w : window)
        windowPower += w * w;
    std::vector<double> sum (segment / 2 + 1, 0.0);
    int segments = 0;
    const auto usable = std::min (silentSamples, static_cast<int> (recording.size()));
    // Only whole segments count: 2048 silent samples give starts 0, 512 and 1024.
    for (int start = 0; start + static_cast<int> (segment) <= usable; start += static_cast<int> (segment) / 2, ++segments)
    {
        std::vector<double> piece (segment);
        for (size_t i = 0; i < segment; ++i)
            piece[i] = recording[(size_t) start + i] * window[i];
        const auto bins = forwardRealFft (piece, segment);
        for (size_t b = 0; b < sum.size(); ++b)
            sum[b] += std::norm (bins[b]) / windowPower;
    }
    // Silence shorter than one segment leaves the density empty, which atRest reads as 0.
    if (segments == 0)
        return;

    density = overNineBins (sum, 1.0 / segments);
}

double RestNoise::atRest (double hz) const
{
    if (density.empty())
        return 0.0;
    // At 48 kHz, 1000 Hz falls at 21.3 and reads bin 21; frequencies beyond the last bin read that
    // bin.
    const auto b = std::clamp (static_cast<long> (std::lround (hz / rate * segment)), 0L, static_cast<long> (density.size()) - 1);
    return density[(size_t) b];
}

double RestNoise::at (double hz) const
{
    return atRest (hz) + chainedRoundings * rounding;
}

double RestNoise::scatterAt (double hz) const
{
    return atRest (hz) + rounding;
}
} // namespace trelka::detail
