#include "engine/DecayBand.h"

#include "engine/Fft.h"
#include "engine/PowerOfTwo.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace trelka
{
namespace
{
using Spectrum = std::vector<std::complex<double>>;

// A rise from 0 at u = 0 to 1 at u = 1 as smooth as a Blackman-Harris window is (its running
// integral): an edge of this shape rings far shorter than a raised cosine's.
double smoothRise (double u)
{
    if (u <= 0.0)
        return 0.0;
    if (u >= 1.0)
        return 1.0;
    constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    const auto x = 2.0 * std::numbers::pi * u;
    return (a0 * x - a1 * std::sin (x) + a2 / 2.0 * std::sin (2.0 * x) - a3 / 3.0 * std::sin (3.0 * x))
           / (2.0 * std::numbers::pi * a0);
}

double logRise (double f, double from, double to)
{
    return f <= from ? 0.0 : smoothRise (std::log (f / from) / std::log (to / from));
}

// The band's weight: smooth edges inside the sweep's own, the lower over three octaves from
// startHz, the upper over the top 15 % of the band.
double bandWeight (double f, double startHz, double endHz)
{
    return logRise (f, startHz, 8.0 * startHz) * (1.0 - smoothRise ((f - 0.8 * endHz) / (0.15 * endHz)));
}

// The share of the band counted as its low part, where the lower edge rings: all of it up to
// eight times startHz, none from 32 times.
double lowShare (double f, double startHz)
{
    return 1.0 - logRise (f, 8.0 * startHz, 32.0 * startHz);
}

std::vector<double> backToTime (const Spectrum& spectrum, size_t n, size_t length)
{
    auto samples = inverseRealFft (spectrum, n);
    samples.resize (length);
    return samples;
}
} // namespace

DecayBand throughDecayBand (const std::vector<double>& response, int start, const std::vector<double>& own, int ownStart,
                            double sampleRate, double startHz, double endHz)
{
    DecayBand band;
    band.start = start;
    band.referenceStart = ownStart;
    if (response.empty() || own.empty() || ! (sampleRate > 0.0) || ! (startHz > 0.0 && 0.8 * endHz > 8.0 * startHz))
    {
        band.response = response;
        band.reference = own;
        return band;
    }

    // The edges ring on both sides of an impulse: a quarter of a second of room after the longer
    // response takes in what they put before its start, which is then dropped.
    const auto longer = std::max (response.size(), own.size());
    const auto n = (size_t) powerOfTwoAtLeast (static_cast<double> (longer) + 0.25 * sampleRate);
    auto y = forwardRealFft (response, n);
    auto w = forwardRealFft (own, n);
    const auto frequencyOf = [&] (size_t b) { return static_cast<double> (b) * sampleRate / static_cast<double> (n); };

    // The own response's ring lives at the lower edge, where the band starts to rise: there the
    // plug-in's gain, at its highest over the edge, scales it.
    double largestOwn = 0.0;
    for (size_t b = 0; b < y.size(); ++b)
    {
        const auto g = bandWeight (frequencyOf (b), startHz, endHz);
        y[b] *= g;
        w[b] *= g;
        largestOwn = std::max (largestOwn, std::norm (w[b]));
    }
    double edgeGain = 0.0;
    for (size_t b = 0; b < y.size() && frequencyOf (b) <= 8.0 * startHz; ++b)
        if (std::norm (w[b]) > 1e-6 * largestOwn)
            edgeGain = std::max (edgeGain, std::abs (y[b]) / std::abs (w[b]));

    // The own response's part above the edge scaled to the response at the impulse, its part
    // below by the plug-in's gain there.
    Spectrum above (w.size());
    for (size_t b = 0; b < w.size(); ++b)
        above[b] = w[b] * (1.0 - lowShare (frequencyOf (b), startHz));
    const auto aboveTime = backToTime (above, n, own.size());
    const auto responseTime = backToTime (y, n, response.size());
    // Over half a millisecond either side: the impulse through the band, not its ring.
    const auto radius = std::max (4, static_cast<int> (0.0005 * sampleRate));
    const auto impulseEnergy = [radius] (const std::vector<double>& h, int at)
    {
        double sum = 0.0;
        for (auto i = std::max (0, at - radius); i <= std::min ((int) h.size() - 1, at + radius); ++i)
            sum += h[(size_t) i] * h[(size_t) i];
        return sum;
    };
    const auto aboveEnergy = impulseEnergy (aboveTime, ownStart);
    const auto high = aboveEnergy > 0.0 ? std::sqrt (impulseEnergy (responseTime, start) / aboveEnergy) : 0.0;
    for (size_t b = 0; b < w.size(); ++b)
    {
        const auto share = lowShare (frequencyOf (b), startHz);
        w[b] *= share * edgeGain + (1.0 - share) * high;
    }

    band.response = responseTime;
    band.reference = backToTime (w, n, own.size());
    return band;
}
} // namespace trelka
