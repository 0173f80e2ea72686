#include "engine/AttackRelease.h"

#include "engine/StimulusRender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace trelka
{
namespace
{
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

// When a part of the stimulus has settled, and how long it may grow until it has (see
// measureAttackRelease).
constexpr double settledShareOfStep = 0.1;
constexpr double settledAtLeastDb = 0.05;
constexpr double longestPartSeconds = 20.0;

double settledTolerance (double stepDb)
{
    return std::max (settledAtLeastDb, settledShareOfStep * std::abs (stepDb));
}

// Gain over sliding windows from running sums of squares, so that a window of any length costs
// the same at every position.
struct Envelope
{
    std::vector<double> in, out; // SI, SO: sums of squares of the first i samples
    int window = 0, hop = 0, total = 0;
    double sampleRate = 0.0;
    const AttackRelease& result;

    double envelopeDbAt (int end) const
    {
        const auto lo = std::max (0, end - window);
        const auto hi = std::min (total, std::max (lo + 1, end));
        const auto p = in[(size_t) hi] - in[(size_t) lo];
        if (! (p > 0.0))
            return nan;
        const auto g = (out[(size_t) hi] - out[(size_t) lo]) / p;
        return g > 0.0 ? std::max (10.0 * std::log10 (g), envelopeFloorDb) : envelopeFloorDb;
    }

    double envelopeMeanDb (double fromSeconds, double toSeconds) const
    {
        const auto first = static_cast<int> (sampleRate * fromSeconds);
        const auto end = static_cast<int> (sampleRate * toSeconds);
        double sum = 0.0;
        int count = 0;
        for (auto e = first; e < total && e < end; e += hop)
        {
            const auto db = envelopeDbAt (e);
            if (std::isfinite (db))
            {
                sum += db;
                ++count;
            }
        }
        return count > 0 ? sum / count : nan;
    }

    double envelopeStepTime (double stepSeconds, double beforeDb, double afterDb, double fraction) const
    {
        if (! std::isfinite (beforeDb) || ! std::isfinite (afterDb) || std::abs (afterDb - beforeDb) < 0.25)
            return -1.0;
        const auto stepMs = stepSeconds * 1000.0;
        for (size_t k = 0; k < result.envelopeMs.size(); ++k)
        {
            if (result.envelopeMs[k] < stepMs)
                continue;
            const auto progress = (result.envelopeDb[k] - beforeDb) / (afterDb - beforeDb);
            if (std::isfinite (progress) && progress >= fraction)
                return result.envelopeMs[k] - stepMs;
        }
        return -1.0;
    }

    // Whether the gain over the last quarter of the part from `fromSeconds` to `toSeconds` lies
    // within `toleranceDb` of the gain over its second quarter. A part without a finite gain has
    // nothing to wait for.
    bool settled (double fromSeconds, double toSeconds, double toleranceDb) const
    {
        const auto quarter = (toSeconds - fromSeconds) / 4.0;
        const auto early = envelopeMeanDb (fromSeconds + quarter, fromSeconds + 2.0 * quarter);
        const auto late = envelopeMeanDb (toSeconds - quarter, toSeconds);
        return ! (std::abs (late - early) > toleranceDb);
    }
};

// The samples of the three parts: low, high, low again.
using Parts = std::array<int, 3>;

struct Steps
{
    AttackRelease result;
    std::array<bool, 3> settled { true, true, true };
};

// One render of the three parts, with the gains, the times and which parts had settled.
Steps measureSteps (Device& device, double freqHz, double lowDb, double highDb, const Parts& parts, int channel)
{
    Steps steps;
    auto& result = steps.result;
    result.freqHz = freqHz;
    result.lowDb = lowDb;
    result.highDb = highDb;

    const auto fs = device.sampleRate();
    const auto [before, high, after] = parts;
    const auto total = before + high + after;
    result.stepUpSeconds = before / fs;
    result.stepDownSeconds = (before + high) / fs;
    // Without a positive frequency there is no period to measure over.
    if (! (freqHz > 0.0) || total <= 0)
        return steps;

    const auto lowAmplitude = std::pow (10.0, lowDb / 20.0);
    const auto highAmplitude = std::pow (10.0, highDb / 20.0);
    std::vector<double> stimulus ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        const auto a = i >= before && i < before + high ? highAmplitude : lowAmplitude;
        stimulus[(size_t) i] = a * std::sin (2.0 * std::numbers::pi * freqHz * i / fs);
    }
    const auto output = channelSlice (renderStimulusToArrival (device, stimulus), channel, 0, total);

    Envelope envelope { {}, {}, 0, 0, total, fs, result };
    envelope.in.assign ((size_t) total + 1, 0.0);
    envelope.out.assign ((size_t) total + 1, 0.0);
    for (size_t i = 0; i < (size_t) total; ++i)
    {
        // The device received the stimulus as float; its input power is that of those samples.
        const double x = static_cast<float> (stimulus[i]);
        envelope.in[i + 1] = envelope.in[i] + x * x;
        envelope.out[i + 1] = envelope.out[i] + output[i] * output[i];
    }
    envelope.window = std::max (8, static_cast<int> (std::round (2.0 * fs / freqHz)));
    envelope.hop = std::max (1, static_cast<int> (fs * 0.0005));

    for (auto e = envelope.window; e < total; e += envelope.hop)
    {
        result.envelopeMs.push_back (e * 1000.0 / fs - envelope.window * 0.5 * 1000.0 / fs);
        result.envelopeDb.push_back (envelope.envelopeDbAt (e));
    }

    const auto end = total / fs;
    result.lowGainDb = envelope.envelopeMeanDb (result.stepUpSeconds - 0.4, result.stepUpSeconds - 0.05);
    result.highGainDb = envelope.envelopeMeanDb (result.stepDownSeconds - 0.25, result.stepDownSeconds - 0.01);
    result.finalGainDb = envelope.envelopeMeanDb (end - 0.5, end);

    // What each part must settle to within: a share of its step's own move, the release's
    // measured from the high gain, so a release far slower than its part never counts as settled.
    const auto attackTolerance = settledTolerance (result.highGainDb - result.lowGainDb);
    steps.settled = { envelope.settled (0.0, result.stepUpSeconds, attackTolerance),
                      envelope.settled (result.stepUpSeconds, result.stepDownSeconds, attackTolerance),
                      envelope.settled (result.stepDownSeconds, end, settledTolerance (result.finalGainDb - result.highGainDb)) };

    result.attack63Ms = envelope.envelopeStepTime (result.stepUpSeconds, result.lowGainDb, result.highGainDb, 0.632);
    result.attack90Ms = envelope.envelopeStepTime (result.stepUpSeconds, result.lowGainDb, result.highGainDb, 0.9);
    result.release63Ms = envelope.envelopeStepTime (result.stepDownSeconds, result.highGainDb, result.finalGainDb, 0.632);
    result.release90Ms = envelope.envelopeStepTime (result.stepDownSeconds, result.highGainDb, result.finalGainDb, 0.9);
    return steps;
}
} // namespace

AttackRelease measureAttackRelease (Device& device, double freqHz, double lowDb, double highDb,
                                    double highSeconds, double lowSeconds, int channel)
{
    const auto fs = device.sampleRate();
    // The low level plays until the device has settled on it, a second at least.
    Parts parts { static_cast<int> (fs * device.settleAtLeast (1.0)), static_cast<int> (fs * highSeconds),
                  static_cast<int> (fs * lowSeconds) };

    // A time is read between two settled gains, so each part lasts until the gain has stopped
    // moving: until the mean gain over its last quarter lies within a tenth of its step's move
    // (and 0.05 dB) of the mean over its second quarter. A gain that moves exponentially with
    // time constant τ does so once the part lasts 6.3 τ, with 0.2 % of the move left to go, so
    // the times to 63 and 90 % read within 1 % of their own; a far slower one is still moving
    // by half of what it moved. The first quarter stays out of it, so a fast device never waits
    // on its own step. A part that has not settled is played twice as long and the whole
    // stimulus rendered again (the device starts each render at rest), up to 20 s, in which a
    // release of 3 s settles; a device that settles within the given lengths renders once, as
    // before. The times of a step whose parts did not settle are not measured.
    Parts longest;
    for (size_t p = 0; p < parts.size(); ++p)
        longest[p] = std::max (parts[p], static_cast<int> (fs * longestPartSeconds));

    auto steps = measureSteps (device, freqHz, lowDb, highDb, parts, channel);
    for (;;)
    {
        auto grew = false;
        for (size_t p = 0; p < parts.size(); ++p)
            if (! steps.settled[p] && parts[p] > 0 && parts[p] < longest[p])
            {
                parts[p] = std::min (2 * parts[p], longest[p]);
                grew = true;
            }
        if (! grew)
            break;
        steps = measureSteps (device, freqHz, lowDb, highDb, parts, channel);
    }

    auto& result = steps.result;
    result.attackSettled = steps.settled[0] && steps.settled[1];
    result.releaseSettled = steps.settled[1] && steps.settled[2];
    if (! result.attackSettled)
        result.attack63Ms = result.attack90Ms = -1.0;
    if (! result.releaseSettled)
        result.release63Ms = result.release90Ms = -1.0;
    return result;
}
} // namespace trelka
