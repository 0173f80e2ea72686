#include "engine/FoldedProducts.h"

#include "engine/RestNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <future>

namespace trelka::detail
{
namespace
{
// |response|² at each bin, taken at its highest within `span` bins either side. Bins below
// `first` count as silent: there a response holds the sweep's fade-in more than the device.
std::vector<double> localPeakPower (const std::vector<std::complex<double>>& response, size_t first, size_t span)
{
    const auto n = response.size();
    std::vector<double> power (n, 0.0), peak (n);
    for (size_t b = first; b < n; ++b)
        power[b] = std::norm (response[b]);
    // A running maximum: a queue of bins whose powers fall from front to back.
    std::deque<size_t> candidates;
    size_t next = 0;
    for (size_t b = 0; b < n; ++b)
    {
        for (; next < n && next <= b + span; ++next)
        {
            while (! candidates.empty() && power[candidates.back()] <= power[next])
                candidates.pop_back();
            candidates.push_back (next);
        }
        while (candidates.front() + span < b)
            candidates.pop_front();
        peak[b] = power[candidates.front()];
    }
    return peak;
}

// The power an order's leak (relative to its reference) carries at bin b for a response of the
// order that made it, the response's power taken where `peak` says.
double leakPower (const std::vector<float>& leak, const std::vector<double>& peak, size_t b)
{
    if (b >= leak.size() || b >= peak.size())
        return 0.0;
    return static_cast<double> (leak[b]) * leak[b] * peak[b];
}

// Where what a window holds stands 10 dB above what explains it, its level: the RMS of `held`
// over bins b - half to b + half (clipped to the ends), into levels[b]; elsewhere levels[b] is
// left alone. Each sum runs afresh from the window's first bin to its last: the levels span far
// more than a running sum's precision. Windows that hold nothing are skipped, and neighbouring
// bins whose windows are equally long are summed side by side, each in the same order as alone:
// independent chains that the processor runs at once.
void averageAboveExplained (const std::vector<double>& held, const std::vector<double>& explained, size_t half,
                            std::vector<double>& levels)
{
    const auto bins = held.size();
    // How many bins before each hold anything.
    std::vector<size_t> holding (bins + 1, 0);
    for (size_t b = 0; b < bins; ++b)
        holding[b + 1] = holding[b] + (held[b] != 0.0 || explained[b] != 0.0 ? 1 : 0);

    constexpr size_t lanes = 8;
    const auto width = 2 * half + 1;
    for (size_t b = 0; b < bins;)
    {
        if (b >= half && b + lanes + half <= bins)
        {
            if (holding[b + lanes + half] != holding[b - half])
            {
                // One array at a time: the lanes' sums then stay in registers.
                const auto sums = [&] (const std::vector<double>& values)
                {
                    std::array<double, lanes> sum {};
                    const auto* from = values.data() + (b - half);
                    for (size_t i = 0; i < width; ++i)
                        for (size_t j = 0; j < lanes; ++j)
                            sum[j] += from[i + j];
                    return sum;
                };
                const auto h = sums (held), e = sums (explained);
                for (size_t j = 0; j < lanes; ++j)
                    if (h[j] > 10.0 * e[j])
                        levels[b + j] = std::sqrt (h[j] / static_cast<double> (width));
            }
            b += lanes;
            continue;
        }
        const auto first = b < half ? 0 : b - half;
        const auto last = std::min (bins, b + half + 1);
        double h = 0.0, e = 0.0;
        for (auto i = first; i < last; ++i)
        {
            h += held[i];
            e += explained[i];
        }
        if (h > 10.0 * e)
            levels[b] = std::sqrt (h / static_cast<double> (last - first));
        ++b;
    }
}
} // namespace

std::vector<std::vector<double>> foldedLevels (const EssPlan& plan, const std::vector<double>& deconvolved, long delay,
                                               const std::vector<std::vector<std::complex<double>>>& responses,
                                               const std::vector<double>& recording, double limitHz,
                                               const std::vector<double>& linearOnly, bool withoutMemory)
{
    const auto H = plan.harmonics;
    std::vector<std::vector<double>> folded ((size_t) H + 1);
    if (H < 2)
        return folded;

    const RestNoise noise (recording, plan.preSamples, plan.sampleRate);
    const auto binHz = plan.sampleRate / static_cast<double> (plan.harmonicFftSize);
    // Each order's response at its highest within 400 Hz: the away window's slopes spread what
    // lies that close, and a sharp resonance beside a bin leaks more than the bin's own value says.
    // Order j's response is taken from twice its lowest frequency up.
    const auto span = static_cast<size_t> (std::ceil (400.0 / binHz));
    std::vector<std::vector<double>> peaks ((size_t) H + 1);
    for (int j = 1; j <= H; ++j)
        peaks[(size_t) j] = localPeakPower (responses[(size_t) j], static_cast<size_t> (std::ceil (2.0 * j * plan.startHz / binHz)), span);
    const std::vector<double> none;
    // Each order on a thread of its own: they read the same spectra and write nothing shared.
    const auto order = [&] (int k)
    {
        const auto away = plan.awaySpectrum (deconvolved, k, delay + plan.harmonicStart (k));
        const auto ownLinear = linearOnly.empty() ? std::vector<std::complex<double>>()
                                                  : plan.awaySpectrum (linearOnly, k, delay + plan.harmonicStart (k));
        const auto& reference = plan.references[(size_t) k];
        const auto& leaks = plan.awayLeaks[(size_t) k];
        const auto& ofPowers = plan.awayLeaksOfPowers[(size_t) k];
        // Of a curve without memory, an order leaks as much as it does rising as the input or as
        // its own power of it, whichever is more: a curve makes its orders somewhere between.
        const auto leakOf = [&] (const std::vector<float>& asInput, const std::vector<float>& asPower, const std::vector<double>& peak,
                                 size_t b)
        {
            const auto rising = leakPower (asInput, peak, b);
            return withoutMemory ? std::max (rising, leakPower (asPower, peak, b)) : rising;
        };
        const auto& below = peaks[(size_t) k - 1];
        const auto& above = k < H ? peaks[(size_t) k + 1] : none;
        const auto bins = away.size();

        // What the window holds away from the harmonic, and what noise and leakage explain there,
        // both relative to the reference.
        std::vector<double> held (bins, 0.0), explained (bins, 0.0);
        for (size_t b = 0; b < bins; ++b)
        {
            const auto r = b < reference.size() ? std::abs (reference[b]) : 0.0;
            if (! (r > plan.thresholds[(size_t) k] && static_cast<double> (b) * binHz <= limitHz))
                continue;
            const auto r2 = r * r;
            held[b] = std::norm (away[b]) / r2;
            const auto i = std::min (plan.inverse.size() - 1,
                                     (size_t) std::llround (static_cast<double> (b) * static_cast<double> (plan.fftSize)
                                                            / static_cast<double> (plan.harmonicFftSize)));
            // The noise as the deconvolution and the away window pass it, and the leakage of an
            // ideal device scaled by the measured responses.
            explained[b] = plan.awayEnergy[(size_t) k] * std::norm (plan.inverse[i]) * noise.at (static_cast<double> (b) * binHz) / r2
                           + leakPower (leaks.linear, peaks[1], b) + leakOf (leaks.below, ofPowers.below, below, b)
                           + leakOf (leaks.own, ofPowers.own, peaks[(size_t) k], b) + leakOf (leaks.above, ofPowers.above, above, b)
                           + (b < ownLinear.size() ? std::norm (ownLinear[b]) / r2 : 0.0);
        }

        // Averaged over about four independent bins (neighbouring bins of a window of n samples
        // are alike over harmonicFftSize / n of them) and at least seventeen, so that noise alone
        // never stands 10 dB above its expected level.
        const auto half = (size_t) std::max (8, 2 * static_cast<int> (plan.harmonicFftSize) / std::max (1, plan.awayLength[(size_t) k]));
        std::vector<double> levels (bins, 0.0);
        averageAboveExplained (held, explained, half, levels);
        return levels;
    };
    std::vector<std::future<std::vector<double>>> orders;
    for (int k = 2; k <= H; ++k)
        orders.push_back (std::async (std::launch::async, order, k));
    for (int k = 2; k <= H; ++k)
        folded[(size_t) k] = orders[(size_t) k - 2].get();
    return folded;
}
} // namespace trelka::detail
