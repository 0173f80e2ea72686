#include "engine/FoldedLines.h"

#include "engine/FloatNoise.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace trelka
{
namespace
{
// The highest orders whose products are looked for within reach of a reading: a sine's harmonics
// are one line each, a pair of tones makes some 2·order² products up to an order.
constexpr double highestSineOrder = 1 << 20;
constexpr double highestPairOrder = 4096;
// The orders whose lone products are measured to learn how loud products can be.
constexpr int scannedSineOrders = 1 << 16;
constexpr int scannedPairOrder = 15;
// A product counts as standing alone 20 dB above the noise (noise in a band hardly ever comes
// near); it reaches a reading 20 dB under it.
constexpr double aboveNoise = 10.0;  // 20 dB, in amplitude
constexpr double underReading = 0.1; // 20 dB

// Where a line at x Hz (of either sign) lands between 0 and half the sample rate.
double folded (double x, double sampleRate)
{
    auto g = std::fmod (std::abs (x), sampleRate);
    return g > sampleRate / 2.0 ? sampleRate - g : g;
}
} // namespace

FoldedLines::FoldedLines (const Spectrum& s, double tone1, double tone2, int highest, double arithmeticAmplitude,
                          const std::vector<double>& harmonics)
    : spectrum (s), f1 (tone1), f2 (tone2), highestRead (highest), arithmetic (arithmeticAmplitude)
{
    if (spectrum.power.empty() || ! (f1 > 0.0) || ! (spectrum.binHz > 0.0))
        return;

    const auto fs = spectrum.sampleRate;
    const auto hw = spectrum.halfWidth;
    // A band and the main lobe of a line beside it: the lobe's half-width is the band's less its
    // two bins of margin.
    reach = (2 * hw - 2) * spectrum.binHz;

    std::vector<double> bins (spectrum.power);
    const auto middle = bins.begin() + static_cast<std::ptrdiff_t> (bins.size() / 2);
    std::nth_element (bins.begin(), middle, bins.end());
    noise = std::sqrt (spectrum.scale * *middle * (2 * hw + 1));

    // Whether a product at g Hz stands alone: clear of DC, of Nyquist and of the products the
    // analysis reads (the tones among them), whose levels are not what is looked for.
    const auto alone = [&] (double g)
    {
        if (g < reach || g > fs / 2.0 - reach)
            return false;
        if (f2 <= 0.0)
        {
            const auto k = std::round (g / f1);
            return ! (k <= highestRead && std::abs (g - k * f1) <= reach);
        }
        for (int q = -highestRead; q <= highestRead; ++q)
            for (int p = -(highestRead - std::abs (q)); p <= highestRead - std::abs (q); ++p)
                if ((p != 0 || q != 0) && std::abs (folded (p * f1 + q * f2, fs) - g) <= reach)
                    return false;
        return true;
    };
    scannedOrders = f2 <= 0.0 ? std::max (highestRead + 1, std::min (scannedSineOrders, static_cast<int> (8.0 * fs / f1)))
                              : scannedPairOrder;
    // A line counts 20 dB above the noise and above the float noise; under them it is nothing.
    const auto counted = [&] (double amplitude)
    { return amplitude > aboveNoise * noise && amplitude > floatNoiseShare * arithmetic ? amplitude : 0.0; };
    // The loudest amplitude × order of the orders learned from, in the lower and the upper half of
    // those up to `highest`.
    const auto anchor = [&] (const std::vector<std::pair<int, double>>& lines, int highest)
    {
        for (const auto& [order, value] : lines)
        {
            strongest = std::max (strongest, value);
            auto& [best, at] = 2 * order > highest ? upper : lowerHalf;
            if (value > best || at == 0)
            {
                best = value;
                at = order;
            }
        }
    };

    if (f2 > 0.0)
    {
        std::vector<std::pair<int, double>> lines;
        for (int order = highestRead + 1; order <= scannedPairOrder; ++order)
            for (int q = -order; q <= order; ++q)
            {
                const auto p = order - std::abs (q);
                for (const auto g : { folded (p * f1 + q * f2, fs), folded (-p * f1 + q * f2, fs) })
                    if (alone (g))
                        if (const auto amplitude = counted (spectrum.amplitudeAt (g)); amplitude > 0.0)
                            lines.emplace_back (order, amplitude * order);
            }
        anchor (lines, scannedOrders);
        return;
    }

    // Each order's line as read (amplitude × order), or -1 where its product lands where nothing
    // can be read of it alone.
    std::vector<double> known ((size_t) scannedOrders + 1, -1.0);
    for (int n = 2; n <= highestRead && n < (int) harmonics.size(); ++n)
        known[(size_t) n] = counted (harmonics[(size_t) n]) * n;
    // A product within reach of a lower order's is read with it: the lower order's, most likely
    // the louder, so nothing is learned of it.
    std::set<double> lower;
    for (int n = 2; n <= highestRead; ++n)
        lower.insert (n * f1);
    for (int n = highestRead + 1; n <= scannedOrders; ++n)
    {
        const auto g = folded (n * f1, fs);
        const auto near = lower.lower_bound (g - reach);
        if (alone (g) && (near == lower.end() || *near > g + reach))
            known[(size_t) n] = counted (spectrum.amplitudeAt (g)) * n;
        lower.insert (g);
    }
    std::vector<std::pair<int, double>> lines;
    auto highestKnown = 0;
    for (int n = 2; n <= scannedOrders; ++n)
        if (known[(size_t) n] >= 0.0)
        {
            lines.emplace_back (n, known[(size_t) n]);
            highestKnown = n;
        }
    anchor (lines, highestKnown);

    // An order not read takes the most of the two readable orders on either side of it; above
    // the highest readable one, what the readable ones fall to there.
    std::vector<double> below ((size_t) scannedOrders + 1, 0.0), above ((size_t) scannedOrders + 1, -1.0);
    for (int n = 2, further = 0, nearer = 0; n <= scannedOrders; ++n)
    {
        below[(size_t) n] = std::max (nearer > 0 ? known[(size_t) nearer] : 0.0, further > 0 ? known[(size_t) further] : 0.0);
        if (known[(size_t) n] >= 0.0)
        {
            further = nearer;
            nearer = n;
        }
    }
    for (int n = scannedOrders, further = 0, nearer = 0; n >= 2; --n)
    {
        if (nearer > 0)
            above[(size_t) n] = std::max (known[(size_t) nearer], further > 0 ? known[(size_t) further] : 0.0);
        if (known[(size_t) n] >= 0.0)
        {
            further = nearer;
            nearer = n;
        }
    }
    sinePotential.assign ((size_t) scannedOrders + 1, 0.0);
    for (int n = highestRead + 1; n <= scannedOrders; ++n)
    {
        const auto i = (size_t) n;
        sinePotential[i] = known[i] >= 0.0   ? known[i] / n
                           : above[i] >= 0.0 ? std::max (below[i], above[i]) / n
                                             : std::max (below[i] / n, extrapolated (n));
    }
}

double FoldedLines::extrapolated (double order) const
{
    if (! (upper.first > 0.0) || upper.second <= 0)
        return 0.0;
    // A pair's orders looked at are few (up to 15): past them, falling as the upper half of them
    // fell from the loudest, one factor each half of those orders.
    if (f2 > 0.0)
        return upper.first / order * std::pow (std::min (1.0, upper.first / strongest), (order - scannedOrders) / (0.5 * scannedOrders));
    // A sine's: falling by the power of the order that led from the loudest of the lower half of
    // the orders learned from to the loudest of the upper half: a hard clip's products keep to
    // 1/order, a clipped sine's corners to 1/order², a smooth shape's die away (faster than any
    // power, so this errs towards what can still reach a reading).
    const auto power = lowerHalf.first > 0.0 && upper.second > lowerHalf.second
                           ? std::min (0.0, std::log (upper.first / lowerHalf.first) / std::log ((double) upper.second / lowerHalf.second))
                           : 0.0;
    return upper.first / order * std::pow (order / upper.second, power);
}

double FoldedLines::potential (double order) const
{
    if (order > scannedOrders)
        return extrapolated (order);
    if (f2 > 0.0)
        return strongest / order;
    const auto n = static_cast<size_t> (order);
    return n < sinePotential.size() ? sinePotential[n] : 0.0;
}

double FoldedLines::clearFrequencyNear (double share) const
{
    if (f2 > 0.0 || ! (strongest > 0.0) || sinePotential.empty())
        return 0.0;
    // Every product up to the orders looked at that can stand above the noise must land clear of
    // the harmonics: a reading reached by one under the noise is the noise's. Those past them are
    // known only at the frequency played: the reading there says whether they reach.
    const auto floor = std::max (noise, floatNoiseShare * arithmetic);
    std::vector<int> strong;
    for (int n = highestRead + 1; n <= scannedOrders; ++n)
        if (sinePotential[(size_t) n] >= floor)
            strong.push_back (n);

    const auto fs = spectrum.sampleRate;
    const auto clear = [&] (double hz)
    {
        for (const auto n : strong)
        {
            const auto g = folded (n * hz, fs);
            const auto k = std::round (g / hz);
            if (k >= 2 && k <= highestRead && std::abs (g - k * hz) <= reach)
                return false;
        }
        return true;
    };
    // The nearest first, in 400 steps to either side.
    constexpr int steps = 400;
    for (int m = 1; m <= steps; ++m)
        for (const auto sign : { -1.0, 1.0 })
            if (const auto hz = f1 * (1.0 + sign * share * m / steps); clear (hz))
                return hz;
    return 0.0;
}

int FoldedLines::longerBlockThatReads (double hz, double reading) const
{
    for (const auto longer : { 2, 4 })
        if (! reaches (hz, reading, longer))
            return longer;
    return 0;
}

bool FoldedLines::reaches (double hz, double reading, double longer) const
{
    const auto within = reach / longer;
    if (! (strongest > 0.0) || ! (reading > floatNoiseShare * arithmetic))
        return false;
    const auto threshold = std::max (underReading * reading, noise);
    if (! (threshold > 0.0))
        return true;
    const auto fs = spectrum.sampleRate;
    const auto cap = f2 <= 0.0 ? highestSineOrder : highestPairOrder;
    // Products down to `least` go up to this order (past the highest checked: more).
    const auto highestAbove = [&] (double least)
    {
        auto highest = std::min (strongest / least, static_cast<double> (scannedOrders));
        if (highest >= scannedOrders)
            while (highest <= cap && potential (highest + 1.0) >= least)
                highest = std::min (2.0 * highest, cap + 1.0);
        return highest;
    };
    if (f2 <= 0.0)
    {
        // A sine's products of many orders can land on one frequency (all of them, where the sine
        // and the rate share a large divisor): their powers add. Each counts down to 20 dB under
        // the threshold, where a hundred of them would be needed to make it.
        const auto least = underReading * threshold;
        const auto highest = highestAbove (least);
        if (highest > cap)
            return true;
        if (highest <= highestRead)
            return false;
        // The harmonic n lands on hz where n·f1 lies within reach of m·fs ± hz.
        const auto wraps = static_cast<long> (std::ceil (highest * f1 / fs)) + 1;
        double held = 0.0;
        for (long m = 0; m <= wraps; ++m)
            for (const auto sign : { 1.0, -1.0 })
            {
                const auto x = static_cast<double> (m) * fs + sign * hz;
                for (auto n = std::max ((double) highestRead + 1.0, std::ceil ((x - within) / f1)); n * f1 <= x + within && n <= highest; ++n)
                    if (const auto most = potential (n); most >= least)
                        held += most * most;
            }
        return held >= threshold * threshold;
    }

    // Products as strong as the threshold go up to this order (past the highest checked: more).
    const auto highestStrong = highestAbove (threshold);
    if (highestStrong <= highestRead)
        return false;
    if (highestStrong > cap)
        return true;
    const auto strongEnough = [&] (double order) { return order > highestRead && order <= highestStrong && potential (order) >= threshold; };

    const auto order = static_cast<int> (highestStrong);
    const auto wraps = static_cast<long> (std::ceil (order * std::max (f1, f2) / fs)) + 1;
    for (int q = -order; q <= order; ++q)
        for (long m = -wraps; m <= wraps; ++m)
            for (const auto sign : { 1.0, -1.0 })
            {
                const auto x = static_cast<double> (m) * fs + sign * hz;
                const auto p = std::round ((x - q * f2) / f1);
                if (strongEnough (std::abs (p) + std::abs (q)) && std::abs (p * f1 + q * f2 - x) <= within)
                    return true;
            }
    return false;
}
} // namespace trelka
