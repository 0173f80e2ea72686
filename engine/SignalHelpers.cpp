/*
 * Numeric helpers for measurements: a Bessel series, a window, a logarithmic grid, a sweep
 * generator and a sliding maximum. They keep no state between calls. The sweep is built in stages,
 * with phase and envelope first and the samples as their product, and all three are returned.
 */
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
    // Each term comes from the one before, so no factorial is ever formed. The loop ends once a
    // term is too small to change the sum in double precision.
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
    // Dividing by n rather than n - 1 makes the window periodic: n = 4 gives 0, 0.5, 1, 0.5.
    for (size_t i = 0; i < n; ++i)
        window[i] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (n));
    return window;
}

std::vector<double> logSpaced (double from, double to, int count)
{
    std::vector<double> values (static_cast<size_t> (std::max (0, count)));
    // A single value would make the step below divide by count - 1 = 0.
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
    // Negative times give no fade, and a quarter of the sweep is the most either fade takes, so
    // the two never overlap.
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
    // Rounds startHz · L to a whole number, at least 1, so the duration shifts a little: 20 Hz to
    // 20 kHz in 10 s gives 28.95, rounded to 29, so L is 1.45 s and the sweep lasts about 10.02 s.
    const auto L = std::max (1.0, std::round (startHz * seconds / range)) / startHz;
    sweep.sweepRate = L;
    sweep.seconds = L * range;

    const auto count = static_cast<size_t> (std::ceil (L * range * sampleRate));
    sweep.samples.resize (count);
    sweep.envelope.assign (count, 1.0);
    sweep.phase.resize (count);

    // expm1 keeps the digits that e^x - 1 would lose near the start, where x is tiny.
    for (size_t i = 0; i < count; ++i)
        sweep.phase[i] = 2.0 * std::numbers::pi * startHz * L
                         * std::expm1 (static_cast<double> (i) / (sampleRate * L));

    const auto fadeIn = fadeLength (fadeInSeconds, sampleRate, count);
    for (int i = 0; i < fadeIn; ++i)
        sweep.envelope[(size_t) i] *= 0.5 - 0.5 * std::cos (std::numbers::pi * i / fadeIn);

    // Counted back from the last sample, which gets factor 0 whenever there is a fade. A length of
    // 0 skips the loop and its division.
    const auto fadeOut = fadeLength (fadeOutSeconds, sampleRate, count);
    for (int i = 0; i < fadeOut; ++i)
        sweep.envelope[count - 1 - (size_t) i] *= 0.5 - 0.5 * std::cos (std::numbers::pi * i / fadeOut);

    for (size_t i = 0; i < count; ++i)
        sweep.samples[i] = std::sin (sweep.phase[i]) * sweep.envelope[i];

    return sweep;
}
std::vector<double> spanMaxima (const std::vector<double>& values, size_t span)
{
    const auto n = values.size();
    std::vector<double> maxima (n);
    const auto window = [&] (size_t i)
    {
        return std::pair { values.begin() + static_cast<std::ptrdiff_t> (i < span ? 0 : i - span),
                           values.begin() + static_cast<std::ptrdiff_t> (std::min (n, i + span + 1)) };
    };
    // The first of a NaN and a number is what a search keeps: no shortcut keeps that order.
    if (std::any_of (values.begin(), values.end(), [] (double x) { return std::isnan (x); }))
    {
        for (size_t i = 0; i < n; ++i)
        {
            const auto [from, to] = window (i);
            maxima[i] = *std::max_element (from, to);
        }
        return maxima;
    }

    // Blocks as long as a window: a whole window spans the end of one block and the start of the
    // next, so its largest is the larger of the two parts' running maxima. A window cut short by
    // an end is a run from that end.
    const auto width = 2 * span + 1;
    std::vector<double> fromStart (n), toEnd (n), fromFirst (n), toLast (n);
    for (size_t i = 0; i < n; ++i)
    {
        fromStart[i] = i % width == 0 ? values[i] : std::max (fromStart[i - 1], values[i]);
        fromFirst[i] = i == 0 ? values[i] : std::max (fromFirst[i - 1], values[i]);
    }
    // Runs backwards because each maximum builds on its right neighbour; the test before the
    // decrement lets the unsigned index reach 0 without wrapping.
    for (size_t i = n; i-- > 0;)
    {
        toEnd[i] = i + 1 == n || (i + 1) % width == 0 ? values[i] : std::max (toEnd[i + 1], values[i]);
        toLast[i] = i + 1 == n ? values[i] : std::max (toLast[i + 1], values[i]);
    }
    for (size_t i = 0; i < n; ++i)
    {
        // With span 1 the blocks are three long: the window around 3 covers 2 to 4, so toEnd[2]
        // holds value 2 and fromStart[4] the larger of values 3 and 4. Windows cut short at either
        // end use the unblocked runs instead.
        const auto first = i < span ? 0 : i - span;
        const auto last = std::min (n - 1, i + span);
        if (last - first + 1 == width)
            maxima[i] = std::max (toEnd[first], fromStart[last]);
        else
            maxima[i] = first == 0 ? fromFirst[last] : toLast[first];
    }
    return maxima;
}
} // namespace trelka
