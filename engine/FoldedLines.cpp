#include "engine/FoldedLines.h"

#include "engine/FloatNoise.h"

#include <algorithm>
#include <cmath>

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

FoldedLines::FoldedLines (const Spectrum& s, double tone1, double tone2, int highest, double toneAmplitude)
    : spectrum (s), f1 (tone1), f2 (tone2), highestRead (highest), tone (toneAmplitude)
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
    const auto learn = [&] (double g, int order)
    {
        if (! alone (g))
            return;
        const auto amplitude = spectrum.amplitudeAt (g);
        if (! (amplitude > aboveNoise * noise && amplitude > arithmeticShare * tone))
            return;
        strongest = std::max (strongest, amplitude * order);
        if (2 * order > scannedOrders)
            strongestHigh = std::max (strongestHigh, amplitude * order);
    };

    if (f2 <= 0.0)
    {
        for (int n = highestRead + 1; n <= scannedOrders; ++n)
            learn (folded (n * f1, fs), n);
        return;
    }
    for (int order = highestRead + 1; order <= scannedPairOrder; ++order)
        for (int q = -order; q <= order; ++q)
        {
            const auto p = order - std::abs (q);
            learn (folded (p * f1 + q * f2, fs), order);
            if (p != 0)
                learn (folded (-p * f1 + q * f2, fs), order);
        }
}

double FoldedLines::potential (double order) const
{
    if (order <= scannedOrders)
        return strongest / order;
    // Past the orders looked at, falling as the upper half of them fell from the lower: a hard
    // clip's products keep to 1/order, a smooth shape's die away.
    const auto falls = strongest > 0.0 ? std::min (1.0, strongestHigh / strongest) : 0.0;
    return strongestHigh / order * std::pow (falls, (order - scannedOrders) / (0.5 * scannedOrders));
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
    if (! (strongest > 0.0) || ! (reading > arithmeticShare * tone))
        return false;
    const auto threshold = std::max (underReading * reading, noise);
    if (! (threshold > 0.0))
        return true;
    // Products as strong as the threshold go up to this order (past the highest checked: more).
    const auto cap = f2 <= 0.0 ? highestSineOrder : highestPairOrder;
    auto highestStrong = std::min (strongest / threshold, static_cast<double> (scannedOrders));
    if (highestStrong >= scannedOrders)
        while (highestStrong <= cap && potential (highestStrong + 1.0) >= threshold)
            highestStrong = std::min (2.0 * highestStrong, cap + 1.0);
    if (highestStrong <= highestRead)
        return false;
    const auto strongEnough = [&] (double order) { return order > highestRead && order <= highestStrong && potential (order) >= threshold; };

    const auto fs = spectrum.sampleRate;
    if (highestStrong > cap)
        return true;
    if (f2 <= 0.0)
    {
        // The harmonic n lands on hz where n·f1 lies within reach of m·fs ± hz.
        const auto wraps = static_cast<long> (std::ceil (highestStrong * f1 / fs)) + 1;
        for (long m = 0; m <= wraps; ++m)
            for (const auto sign : { 1.0, -1.0 })
            {
                const auto x = static_cast<double> (m) * fs + sign * hz;
                const auto n = std::round (x / f1);
                if (strongEnough (n) && std::abs (n * f1 - x) <= within)
                    return true;
            }
        return false;
    }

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
