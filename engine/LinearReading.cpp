#include "engine/LinearReading.h"

#include "engine/Levels.h"
#include "engine/PowerOfTwo.h"
#include "engine/RestNoise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka::detail
{
namespace
{
// What the response read between wider bins may differ by from the finer ones.
constexpr double agreedDb = 0.1;
constexpr double agreedDegrees = 1.0;
constexpr double agreedDelayShare = 0.02;
constexpr double agreedDelaySeconds = 0.0001;
// How many of its delays a window covers at each bin, and how many bins either side a bin must
// stand no lower than to count.
constexpr double coveredDelays = 8.0;
constexpr int dipBins = 8;
// Bins compared: within 60 dB of the response's top (deep stop bands read as noise), and 20 dB
// above what the device's noise makes of them.
constexpr double comparedRangeDb = 60.0;
constexpr double aboveNoise = 10.0;
// The finest bins: a mode of a comb ringing 1 s is 0.22 Hz wide.
constexpr double finestBinsPerHz = 40.0;

struct Reading
{
    LinearReading linear;
    std::vector<double> noise; // per bin: the RMS of what the device's noise at rest makes of the response
    double windowEnergy = 0.0;
};

Reading readOver (const EssPlan& plan, const std::vector<double>& h, long peak, const RestNoise& rest, size_t n)
{
    Reading reading;
    auto& linear = reading.linear;
    linear.binHz = plan.sampleRate / static_cast<double> (n);
    linear.windowSeconds = plan.postWindow[1] / plan.sampleRate;
    reading.windowEnergy = plan.linearWindowEnergy();

    const auto plain = plan.linearSpectrum (h, peak, n, false);
    const auto timed = plan.linearSpectrum (h, peak, n, true);
    const auto ownPlain = plan.linearSpectrum (plan.ownResponse, 0, n, false);
    const auto ownTimed = plan.linearSpectrum (plan.ownResponse, 0, n, true);

    double largest = 0.0;
    for (const auto& bin : ownPlain)
        largest = std::max (largest, std::abs (bin));
    const auto threshold = 0.001 * largest;

    linear.response.assign (plain.size(), {});
    linear.delaySeconds.assign (plain.size(), 0.0);
    reading.noise.assign (plain.size(), 0.0);
    for (size_t b = 0; b < plain.size(); ++b)
    {
        if (! (std::abs (ownPlain[b]) > threshold))
            continue;
        linear.response[b] = plain[b] / ownPlain[b];
        if (std::abs (linear.response[b]) > 0.0 && std::norm (plain[b]) > 0.0)
            linear.delaySeconds[b] = (std::real (timed[b] / plain[b]) - std::real (ownTimed[b] / ownPlain[b])) / plan.sampleRate;
        // The noise through the deconvolution and the window, as the response reads it.
        const auto f = static_cast<double> (b) * linear.binHz;
        const auto i = std::min (plan.inverse.size() - 1, (size_t) std::llround (f / plan.sampleRate * static_cast<double> (plan.fftSize)));
        reading.noise[b] = std::sqrt (std::norm (plan.inverse[i]) * rest.at (f)) / std::abs (ownPlain[b]);
    }
    return reading;
}

double wrapRadians (double x)
{
    return x - 2.0 * std::numbers::pi * std::round (x / (2.0 * std::numbers::pi));
}

// The lowest magnitude a bin must have to be compared: within 60 dB of the response's top.
double rangeFloor (const LinearReading& reading)
{
    double top = 0.0;
    for (const auto& bin : reading.response)
        top = std::max (top, std::abs (bin));
    return top * std::pow (10.0, -comparedRangeDb / 20.0);
}

// How many samples after the peak the window must keep to cover what the response rings: eight
// times its delay at every compared bin, where a resonance's ring (decaying by e over its delay at
// its peak) has fallen 70 dB, before the last 30 % where the window tapers. Only bins that stand
// no lower than the bins around them count: in a dip between two modes, or at a notch, the delay
// says where a zero lies, not how long anything rings.
int coveredPost (const Reading& reading, double fromHz, double toHz)
{
    const auto& linear = reading.linear;
    const auto floor = rangeFloor (linear);
    const auto noiseScale = aboveNoise * std::sqrt (reading.windowEnergy);
    const auto first = static_cast<size_t> (std::max (1.0, std::floor (fromHz / linear.binHz)));
    const auto last = std::min (linear.response.size() - 1, static_cast<size_t> (std::ceil (toHz / linear.binHz)));
    const auto around = static_cast<size_t> (dipBins);
    double longest = 0.0;
    for (auto b = first; b <= last; ++b)
    {
        const auto level = std::norm (linear.response[b]);
        if (! (level > floor * floor && std::sqrt (level) > noiseScale * reading.noise[b]) || ! (linear.delaySeconds[b] > longest))
            continue;
        double sum = 0.0;
        const auto from = b >= around ? b - around : 0;
        const auto to = std::min (linear.response.size() - 1, b + around);
        for (auto near = from; near <= to; ++near)
            sum += std::norm (linear.response[near]);
        if (level >= sum / static_cast<double> (to - from + 1))
            longest = linear.delaySeconds[b];
    }
    return static_cast<int> (std::ceil (coveredDelays * longest / 0.7 * linear.binHz * static_cast<double> (2 * (linear.response.size() - 1))));
}

// Whether the coarse reading, read at each bin of the fine one between its own two bins as the
// bins are read everywhere (level in dB, phase and delay each straight between them), agrees
// with the fine one. The fine bins lie on the coarse ones and half-way between them.
bool agree (const Reading& coarseReading, const Reading& fineReading, double fromHz, double toHz)
{
    const auto& coarse = coarseReading.linear;
    const auto& fine = fineReading.linear;
    const auto ratio = static_cast<size_t> (std::llround (coarse.binHz / fine.binHz));
    if (ratio < 1)
        return false;

    const auto floor = rangeFloor (fine);
    const auto noiseScale = aboveNoise * std::sqrt (fineReading.windowEnergy);
    const auto compared = [&] (const std::complex<double>& value, double noise)
    { return std::abs (value) > floor && std::abs (value) > noiseScale * noise; };

    const auto first = static_cast<size_t> (std::max (1.0, std::floor (fromHz / coarse.binHz)));
    const auto last = std::min (coarse.response.size() - 1, static_cast<size_t> (std::ceil (toHz / coarse.binHz)));
    for (auto c = first; c < last; ++c)
    {
        const auto& a = coarse.response[c];
        const auto& b = coarse.response[c + 1];
        if (! compared (a, coarseReading.noise[c]) || ! compared (b, coarseReading.noise[c + 1]))
            continue;
        // The phase between the two coarse bins, unwrapped from the first.
        const auto phaseA = std::arg (a);
        const auto phaseB = phaseA + wrapRadians (std::arg (b) - phaseA);
        for (size_t step = 0; step < ratio; ++step)
        {
            const auto u = static_cast<double> (step) / static_cast<double> (ratio);
            const auto f = c * ratio + step;
            if (f >= fine.response.size() || ! compared (fine.response[f], fineReading.noise[f]))
                continue;
            const auto level = amplitudeToDb (std::abs (a)) + u * (amplitudeToDb (std::abs (b)) - amplitudeToDb (std::abs (a)));
            const auto phase = phaseA + u * (phaseB - phaseA);
            const auto delay = coarse.delaySeconds[c] + u * (coarse.delaySeconds[c + 1] - coarse.delaySeconds[c]);
            const auto fineDelay = fine.delaySeconds[f];
            if (std::abs (level - amplitudeToDb (std::abs (fine.response[f]))) > agreedDb
                || std::abs (wrapRadians (std::arg (fine.response[f]) - phase)) * 180.0 / std::numbers::pi > agreedDegrees
                || std::abs (delay - fineDelay) > agreedDelaySeconds + agreedDelayShare * std::max (std::abs (delay), std::abs (fineDelay)))
                return false;
        }
    }
    return true;
}
} // namespace

LinearReading readLinearResponse (const EssPlan& plan, const std::vector<double>& h, long peak, const std::vector<double>& recording,
                                  double fromHz, double toHz, bool refined)
{
    const RestNoise rest (recording, refined ? plan.preSamples : 0, plan.sampleRate);
    auto n = plan.harmonicFftSize;
    auto reading = readOver (plan, h, peak, rest, n);
    if (! refined)
        return std::move (reading.linear);

    reading.linear.wantedSeconds = coveredPost (reading, fromHz, toHz) / plan.sampleRate;

    // The bins: halved while the response read between the wider ones differs from the finer.
    const auto finest = std::max (plan.harmonicFftSize, (size_t) powerOfTwoAtLeast (finestBinsPerHz * plan.sampleRate));
    for (; 2 * n <= finest; n *= 2)
    {
        auto finer = readOver (plan, h, peak, rest, 2 * n);
        if (agree (reading, finer, fromHz, toHz))
            return std::move (reading.linear);
        finer.linear.wantedSeconds = reading.linear.wantedSeconds;
        reading = std::move (finer);
    }
    reading.linear.stillChanging = true;
    return std::move (reading.linear);
}
} // namespace trelka::detail
