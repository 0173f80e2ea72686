#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka
{
double besselI0 (double x)
{
    const auto quarterSquare = x * x / 4.0;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k <= 499; ++k)
    {
        term = term * quarterSquare / (static_cast<double> (k) * static_cast<double> (k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

std::vector<double> hannWindow (size_t n)
{
    std::vector<double> window (n);
    for (size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (n));
    return window;
}

std::vector<double> logSpaced (double from, double to, int count)
{
    std::vector<double> values (static_cast<size_t> (std::max (0, count)));
    if (count == 1)
    {
        values[0] = from;
        return values;
    }
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = from * std::pow (to / from, static_cast<double> (i) / (count - 1));
    return values;
}

namespace
{
// Raised cosine from 0 over `length` samples, applied at one end of the envelope.
int fadeLength (double seconds, double sampleRate, size_t count)
{
    const auto wanted = std::max (0.0, std::round (sampleRate * seconds));
    return static_cast<int> (std::min (wanted, static_cast<double> (count / 4)));
}
} // namespace

ExpSweep makeExpSweep (double startHz, double endHz, double seconds, double sampleRate,
                       double fadeInSeconds, double fadeOutSeconds)
{
    ExpSweep sweep;
    sweep.startHz = startHz;
    sweep.endHz = endHz;
    sweep.sampleRate = sampleRate;

    const auto range = std::log (endHz / startHz);
    const auto L = std::max (1.0, std::round (startHz * seconds / range)) / startHz;
    sweep.sweepRate = L;
    sweep.seconds = L * range;

    const auto count = static_cast<size_t> (std::ceil (L * range * sampleRate));
    sweep.samples.resize (count);
    sweep.envelope.assign (count, 1.0);
    sweep.phase.resize (count);

    for (size_t i = 0; i < count; ++i)
        sweep.phase[i] = 2.0 * std::numbers::pi * startHz * L
                         * std::expm1 (static_cast<double> (i) / (sampleRate * L));

    const auto fadeIn = fadeLength (fadeInSeconds, sampleRate, count);
    for (int i = 0; i < fadeIn; ++i)
        sweep.envelope[(size_t) i] *= 0.5 - 0.5 * std::cos (std::numbers::pi * i / fadeIn);

    const auto fadeOut = fadeLength (fadeOutSeconds, sampleRate, count);
    for (int i = 0; i < fadeOut; ++i)
        sweep.envelope[count - 1 - (size_t) i] *= 0.5 - 0.5 * std::cos (std::numbers::pi * i / fadeOut);

    for (size_t i = 0; i < count; ++i)
        sweep.samples[i] = std::sin (sweep.phase[i]) * sweep.envelope[i];

    return sweep;
}
} // namespace trelka
