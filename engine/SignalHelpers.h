#pragma once

#include <cstddef>
#include <vector>

namespace trelka
{
// A synchronized exponential sweep, f(t) = startHz · e^(t / sweepRate).
struct ExpSweep
{
    std::vector<double> samples;  // amplitude 1, fades applied
    std::vector<double> envelope; // the fades alone, 1 between them
    std::vector<double> phase;    // instantaneous phase in radians, before the sine
    double startHz = 0.0;
    double endHz = 0.0;
    double sweepRate = 0.0;       // L, seconds
    double sampleRate = 0.0;
    double seconds = 0.0;         // the duration actually played, L · ln(endHz / startHz)
};

// The modified Bessel function I0, by its power series.
double besselI0 (double x);

// The periodic Hann window of n points.
std::vector<double> hannWindow (size_t n);

// count values from `from` to `to`, evenly spaced on a logarithmic axis.
std::vector<double> logSpaced (double from, double to, int count);

// Each value's largest neighbour within `span` places either side of it (itself included), as a
// search over each window would find it, in time independent of the span. A NaN among the values
// is found as such a search finds it.
std::vector<double> spanMaxima (const std::vector<double>& values, size_t span);

// A sweep from startHz to endHz of about the wanted seconds, with raised-cosine fades. The rate is
// chosen so that startHz · L is whole: every harmonic the device adds is then itself a sweep in a
// fixed phase relation to this one.
ExpSweep makeExpSweep (double startHz, double endHz, double seconds, double sampleRate,
                       double fadeInSeconds, double fadeOutSeconds);
} // namespace trelka
