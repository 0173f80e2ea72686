#include "engine/Spectrum.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/PowerOfTwo.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace trelka
{
int Spectrum::binOf (double hz) const
{
    const auto bin = hz / binHz;
    if (! std::isfinite (bin))
        return 0;
    // Far outside any spectrum either way; clamping keeps the conversion defined.
    return static_cast<int> (std::lround (std::clamp (bin, -1.0e9, 1.0e9)));
}

double Spectrum::bandPower (double hz) const
{
    const auto centre = binOf (hz);
    const auto first = std::max (0, centre - halfWidth);
    const auto last = std::min (static_cast<int> (power.size()) - 1, centre + halfWidth);
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        sum += power[(size_t) i];
    return sum;
}

double Spectrum::amplitudeAt (double hz) const
{
    return std::sqrt (scale * bandPower (hz));
}

void Spectrum::markBand (std::vector<char>& mask, double hz) const
{
    const auto centre = binOf (hz);
    const auto first = std::max (0, centre - halfWidth);
    const auto last = std::min (static_cast<int> (mask.size()) - 1, centre + halfWidth);
    for (int i = first; i <= last; ++i)
        mask[(size_t) i] = 1;
}

namespace
{
// The top of the parabola through ln p of three neighbouring bins whose middle one is the highest.
// A Kaiser window's main lobe is close to a Gaussian, whose logarithm this parabola is: the top is
// found within 0.01 dB for β = 20. Neighbours more than 10 dB under the middle do not belong to a
// lobe several bins wide, and leave the middle as it is.
double lobeTop (double below, double middle, double above)
{
    if (! (below > 0.1 * middle && above > 0.1 * middle))
        return middle;
    const auto a = std::log (below), b = std::log (middle), c = std::log (above);
    const auto curvature = a - 2.0 * b + c;
    if (! (curvature < 0.0))
        return middle;
    const auto offset = 0.5 * (a - c) / curvature;
    return std::exp (b - 0.25 * (a - c) * offset);
}

// Bin k's power, raised to the top of its lobe where lines span bands of bins and it stands above
// both neighbours.
double raisedTop (const std::vector<double>& power, long k, int halfWidth)
{
    const auto last = static_cast<long> (power.size()) - 1;
    const auto value = power[(size_t) k];
    if (halfWidth > 1 && k > 0 && k < last && value >= power[(size_t) k - 1] && value >= power[(size_t) k + 1])
        return lobeTop (power[(size_t) k - 1], value, power[(size_t) k + 1]);
    return value;
}
} // namespace

void Spectrum::toDisplay (std::vector<double>& hz, std::vector<double>& db, double fromHz, int points) const
{
    const auto top = sampleRate / 2.0;
    hz = logSpaced (fromHz, top, points);
    db.assign (hz.size(), noLevelDb);
    if (points < 2 || power.empty())
        return;

    const auto halfStep = std::sqrt (std::pow (top / fromHz, 1.0 / (points - 1)));
    const auto last = static_cast<long> (power.size()) - 1;
    for (size_t i = 0; i < hz.size(); ++i)
    {
        auto lo = static_cast<long> (std::floor (hz[i] / halfStep / binHz));
        auto hi = static_cast<long> (std::ceil (hz[i] * halfStep / binHz));
        lo = lo < 1 ? 1 : std::min (lo, last);
        hi = hi < lo ? lo : std::min (hi, last);

        auto strongest = lo;
        for (auto k = lo; k <= hi; ++k)
            if (power[(size_t) k] > power[(size_t) strongest])
                strongest = k;
        db[i] = powerToDb (raisedTop (power, strongest, halfWidth) * lineScale);
    }
}

double Spectrum::lineTop (double hz) const
{
    const auto last = static_cast<int> (power.size()) - 1;
    const auto centre = binOf (hz);
    if (last < 0 || centre < 0 || centre > last)
        return 0.0;
    auto strongest = centre;
    for (const auto k : { centre - 1, centre + 1 })
        if (k >= 0 && k <= last && power[(size_t) k] > power[(size_t) strongest])
            strongest = k;
    return raisedTop (power, strongest, halfWidth);
}

int kaiserHalfWidth (double beta)
{
    const auto ratio = beta / std::numbers::pi;
    return static_cast<int> (std::ceil (std::sqrt (ratio * ratio + 1.0))) + 2;
}

Spectrum kaiserSpectrum (const std::vector<double>& block, double sampleRate, double beta)
{
    const auto n = block.size();
    const auto size = static_cast<size_t> (powerOfTwoAtLeast (static_cast<double> (n)));

    Spectrum spectrum;
    spectrum.sampleRate = sampleRate;
    spectrum.binHz = sampleRate / static_cast<double> (size);
    spectrum.halfWidth = kaiserHalfWidth (beta);
    if (n == 0)
        return spectrum;

    // The windows of the last few lengths and betas this thread analysed: a sweep of stepped sines
    // analyses many blocks of a few lengths (a block played again longer among them), and the
    // window's Bessel function costs more than the transform.
    struct Window
    {
        size_t n = 0;
        double beta = 0.0;
        std::vector<double> weights;
        double power = 0.0, sum = 0.0;
    };
    thread_local std::vector<Window> recent;
    auto found = std::find_if (recent.begin(), recent.end(), [&] (const Window& w) { return w.n == n && w.beta == beta; });
    if (found == recent.end())
    {
        Window made;
        made.n = n;
        made.beta = beta;
        made.weights.resize (n, 1.0);
        const auto norm = besselI0 (beta);
        for (size_t i = 0; i < n && n > 1; ++i)
        {
            const auto x = 2.0 * static_cast<double> (i) / static_cast<double> (n - 1) - 1.0;
            made.weights[i] = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / norm;
        }
        for (const auto w : made.weights)
        {
            made.power += w * w;
            made.sum += w;
        }
        if (recent.size() == 3)
            recent.erase (recent.begin());
        recent.push_back (std::move (made));
        found = recent.end() - 1;
    }
    const auto& window = *found;
    std::vector<double> windowed (n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = block[i] * window.weights[i];
    const auto windowPower = window.power, windowSum = window.sum;

    const auto bins = forwardRealFft (windowed, size);
    spectrum.power.resize (bins.size());
    for (size_t k = 0; k < bins.size(); ++k)
        spectrum.power[k] = std::norm (bins[k]);
    spectrum.scale = 4.0 / (static_cast<double> (size) * windowPower);
    spectrum.lineScale = 4.0 / (windowSum * windowSum);
    return spectrum;
}
} // namespace trelka
