#include "engine/OrdersBeyond.h"

#include "engine/FloatNoise.h"

#include <algorithm>
#include <cmath>

namespace trelka::detail
{
OrdersBeyond::OrdersBeyond (const EssPlan& p, const std::vector<double>& loudest) : plan (p)
{
    for (int parity = 0; parity < 2; ++parity)
    {
        // The two highest orders of this parity read: where the higher lies in the float noise,
        // the device makes none past the lower, with one alone no fall is known, and orders that
        // rise are another parity's products.
        long higher = 0, lower = 0;
        for (long order = static_cast<long> (loudest.size()) - 1; order >= 2 && lower == 0; --order)
            if (order % 2 == parity)
                (higher == 0 ? higher : lower) = order;
        if (lower == 0 || ! (loudest[(size_t) higher] > floatNoiseShare) || ! (loudest[(size_t) lower] > floatNoiseShare)
            || loudest[(size_t) higher] > loudest[(size_t) lower])
            continue;
        auto& anchor = anchors[parity];
        anchor.order = higher;
        anchor.value = loudest[(size_t) higher] * static_cast<double> (higher);
        const auto from = loudest[(size_t) lower] * static_cast<double> (lower);
        anchor.power = std::min (0.0, std::log (anchor.value / from) / std::log (static_cast<double> (higher) / static_cast<double> (lower)));
    }
}

double OrdersBeyond::potential (long order) const
{
    const auto& anchor = anchors[order % 2];
    if (anchor.order == 0)
        return 0.0;
    const auto n = static_cast<double> (order);
    return anchor.value / n * std::pow (n / static_cast<double> (anchor.order), anchor.power);
}

double OrdersBeyond::reaching (int k, double hz) const
{
    if (! (hz > 0.0) || (anchors[0].order == 0 && anchors[1].order == 0))
        return 0.0;
    const auto fs = plan.sampleRate;
    const auto [lowest, highest] = plan.windowFundamentals (k, hz);
    if (! (lowest > 0.0) || lowest > highest)
        return 0.0;
    // Order j lands on hz from a fundamental f where j·f = w·fs ± hz; the lowest such orders, the
    // loudest, come from the first two wraps. Of each parity, the lowest order whose fundamental
    // lies within the window's.
    double most = 0.0;
    for (const auto wrap : { 1.0, 2.0 })
        for (const auto sign : { -1.0, 1.0 })
        {
            const auto x = wrap * fs + sign * hz;
            const auto first = std::max (static_cast<long> (plan.harmonics) + 1, static_cast<long> (std::ceil (x / highest)));
            const auto last = static_cast<long> (std::floor (x / lowest));
            for (auto j = first; j <= std::min (last, first + 1); ++j)
                most = std::max (most, potential (j) * std::sqrt (hz / x));
        }
    return most;
}
} // namespace trelka::detail
