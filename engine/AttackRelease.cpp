#include "engine/AttackRelease.h"

#include "engine/StimulusRender.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace trelka
{
namespace
{
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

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
        return g > 0.0 ? std::max (10.0 * std::log10 (g), -200.0) : -200.0;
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
};
} // namespace

AttackRelease measureAttackRelease (Device& device, double freqHz, double lowDb, double highDb,
                                    double highSeconds, double lowSeconds, int channel)
{
    AttackRelease result;
    result.freqHz = freqHz;
    result.lowDb = lowDb;
    result.highDb = highDb;

    const auto fs = device.sampleRate();
    // The low level plays until the device has settled on it, a second at least.
    const auto before = static_cast<int> (fs * device.settleAtLeast (1.0));
    const auto high = static_cast<int> (fs * highSeconds);
    const auto after = static_cast<int> (fs * lowSeconds);
    const auto total = before + high + after;
    result.stepUpSeconds = before / fs;
    result.stepDownSeconds = (before + high) / fs;
    // Without a positive frequency there is no period to measure over.
    if (! (freqHz > 0.0) || total <= 0)
        return result;

    const auto lowAmplitude = std::pow (10.0, lowDb / 20.0);
    const auto highAmplitude = std::pow (10.0, highDb / 20.0);
    std::vector<double> stimulus ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        const auto a = i >= before && i < before + high ? highAmplitude : lowAmplitude;
        stimulus[(size_t) i] = a * std::sin (2.0 * std::numbers::pi * freqHz * i / fs);
    }
    const auto output = channelSlice (renderStimulus (device, stimulus), channel, 0, total);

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

    result.lowGainDb = envelope.envelopeMeanDb (result.stepUpSeconds - 0.4, result.stepUpSeconds - 0.05);
    result.highGainDb = envelope.envelopeMeanDb (result.stepDownSeconds - 0.25, result.stepDownSeconds - 0.01);
    result.finalGainDb = envelope.envelopeMeanDb (total / fs - 0.5, total / fs);

    result.attack63Ms = envelope.envelopeStepTime (result.stepUpSeconds, result.lowGainDb, result.highGainDb, 0.632);
    result.attack90Ms = envelope.envelopeStepTime (result.stepUpSeconds, result.lowGainDb, result.highGainDb, 0.9);
    result.release63Ms = envelope.envelopeStepTime (result.stepDownSeconds, result.highGainDb, result.finalGainDb, 0.632);
    result.release90Ms = envelope.envelopeStepTime (result.stepDownSeconds, result.highGainDb, result.finalGainDb, 0.9);
    return result;
}
} // namespace trelka
