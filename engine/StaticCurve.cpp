#include "engine/StaticCurve.h"

#include "engine/Levels.h"
#include "engine/StimulusRender.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace trelka
{
namespace
{
// Gains within this of the quietest step's are level with it.
constexpr double levelGainDb = 0.25;
// A threshold found this close above the quietest step is not told from it: the measured line
// meets the gain line there within a fraction of a step.
constexpr double thresholdResolutionDb = 0.5;
// Steps this close or closer show a straight part of slope 1 at the bottom wherever there is one.
constexpr double fineStepDb = 1.0 + 1e-9;

// When a step's gain has settled, and how long a step and the whole stimulus may grow until it
// has (see measureStaticCurve).
constexpr double settledDb = 0.01;
constexpr double longestStepSettleSeconds = 8.0;
constexpr double longestStimulusSeconds = 120.0;

// One render of the steps, each after its own settle: the output level over each step's window,
// and how far it lies from the level over a window as long half-way through the settle.
struct Steps
{
    std::vector<double> outputDb, driftDb;
};

Steps measureSteps (Device& device, double freqHz, const std::vector<double>& levels, const std::vector<int>& settles,
                    int window, int channel)
{
    const auto fs = device.sampleRate();
    const auto leadIn = static_cast<int> (0.1 * fs);
    const auto ramp = static_cast<int> (0.001 * fs);
    const auto count = levels.size();

    std::vector<int> starts (count + 1, leadIn);
    for (size_t n = 0; n < count; ++n)
        starts[n + 1] = starts[n] + settles[n] + window;

    std::vector<double> stimulus ((size_t) starts.back(), 0.0);
    double previous = 0.0;
    for (size_t n = 0; n < count; ++n)
    {
        const auto target = std::pow (10.0, levels[n] / 20.0);
        for (int t = starts[n]; t < starts[n + 1]; ++t)
        {
            const auto i = t - starts[n];
            const auto a = i < ramp ? previous + (target - previous) * i / ramp : target;
            stimulus[(size_t) t] = a * std::sin (2.0 * std::numbers::pi * freqHz * t / fs);
        }
        previous = target;
    }

    const auto output = renderStimulusToArrival (device, stimulus);
    const auto levelDb = [&] (int start)
    {
        const auto block = channelSlice (output, channel, start, window);
        double sum = 0.0;
        for (auto x : block)
            sum += x * x;
        return amplitudeToDb (std::sqrt (sum / window) * std::sqrt (2.0));
    };

    Steps steps;
    for (size_t n = 0; n < count; ++n)
    {
        const auto out = levelDb (starts[n] + settles[n]);
        const auto halfWay = levelDb (starts[n] + settles[n] / 2);
        steps.outputDb.push_back (out);
        steps.driftDb.push_back (isNoLevel (out) && isNoLevel (halfWay) ? 0.0 : std::abs (out - halfWay));
    }
    return steps;
}
} // namespace

StaticCurve measureStaticCurve (Device& device, double freqHz, double fromDb, double toDb, double stepDb,
                                double settleSeconds, int channel)
{
    StaticCurve curve;
    curve.freqHz = freqHz;

    // No whole period fits a frequency that is not positive: nothing to measure.
    if (! (freqHz > 0.0))
        return curve;

    std::vector<double> levels;
    for (auto level = fromDb; level <= toDb + 1e-9; level += std::max (stepDb, 0.1))
        levels.push_back (level);
    if (levels.empty())
        return curve;

    const auto fs = device.sampleRate();
    const auto window = static_cast<int> (std::round (std::max (1.0, std::floor (0.2 * freqHz)) * fs / freqHz));
    const auto settle = static_cast<int> (std::round (fs * device.settleAtLeast (settleSeconds)));

    // A step is read once its gain has stopped moving: once the output over its window lies within
    // 0.01 dB of the output over a window as long half-way through its settle. A gain that
    // approaches its own with time constant τ does so once the settle lasts 1.4 τ and more, and
    // then has less left to go than it moved since half-way: a compressor whose attack is slower
    // than the settle is read where it comes to rest, not on its way down. A step that has not
    // settled is played twice as long and the whole stimulus rendered again (the device starts
    // each render at rest), up to 8 s a step and 2 minutes in all, in which an attack of 2 s
    // settles; a gain that never stops moving (a modulation) is read as it stands there. A device
    // that settles within the given settle renders once, as before.
    std::vector<int> settles (levels.size(), settle);
    const auto longest = std::max (settle, static_cast<int> (fs * longestStepSettleSeconds));
    const auto budget = static_cast<double> (fs * longestStimulusSeconds);
    auto steps = measureSteps (device, freqHz, levels, settles, window, channel);
    for (;;)
    {
        auto grown = settles;
        for (size_t n = 0; n < levels.size(); ++n)
            if (steps.driftDb[n] > settledDb)
                grown[n] = std::min (2 * std::max (settles[n], 1), longest);
        double total = 0.0;
        for (const auto s : grown)
            total += s + window;
        if (grown == settles || total > budget)
            break;
        settles = std::move (grown);
        steps = measureSteps (device, freqHz, levels, settles, window, channel);
    }

    for (size_t n = 0; n < levels.size(); ++n)
    {
        curve.inputDb.push_back (levels[n]);
        curve.outputDb.push_back (steps.outputDb[n]);
        curve.gainDb.push_back (steps.outputDb[n] - levels[n]);
    }
    return curve;
}

CompressionFit fitCompression (const StaticCurve& curve)
{
    CompressionFit fit;
    const auto n = std::min (curve.inputDb.size(), curve.gainDb.size());
    if (n < 4)
        return fit;

    // The uncompressed part, a straight part of slope 1: from the quietest step up, the steps
    // whose gain stays level with the quietest's. A compressor's gain falls faster than the
    // tolerance from one step above its threshold (a ratio of 1.33 takes 0.25 dB per dB), so
    // the part ends there, or at the quietest step when that is compressed already.
    size_t level = 1;
    while (level < n && std::abs (curve.gainDb[level] - curve.gainDb[0]) <= levelGainDb)
        ++level;
    std::vector<double> lowest (curve.gainDb.begin(), curve.gainDb.begin() + (std::ptrdiff_t) level);
    std::sort (lowest.begin(), lowest.end());
    const auto c = lowest[lowest.size() / 2];
    fit.makeupDb = c;

    // The fit needs steps 3 dB under c; a gentler curve still falls, and says by how much.
    fit.fallAtDb = curve.inputDb[0];
    for (size_t j = 1; j < n; ++j)
        if (curve.gainDb[0] - curve.gainDb[j] > std::max (fit.fallDb, levelGainDb))
        {
            fit.fallDb = curve.gainDb[0] - curve.gainDb[j];
            fit.fallAtDb = curve.inputDb[j];
        }

    std::vector<double> xs, ys;
    for (size_t j = 0; j < n; ++j)
        if (curve.gainDb[j] - c < -3.0)
        {
            xs.push_back (curve.inputDb[j]);
            ys.push_back (curve.inputDb[j] + curve.gainDb[j]);
        }
    if (xs.size() < 2)
        return fit;

    const auto count = static_cast<double> (xs.size());
    double meanX = 0.0, meanY = 0.0;
    for (size_t j = 0; j < xs.size(); ++j)
    {
        meanX += xs[j] / count;
        meanY += ys[j] / count;
    }
    double sxx = 0.0, sxy = 0.0;
    for (size_t j = 0; j < xs.size(); ++j)
    {
        sxx += (xs[j] - meanX) * (xs[j] - meanX);
        sxy += (xs[j] - meanX) * (ys[j] - meanY);
    }
    if (! (sxx > 0.0))
        return fit;

    const auto slope = std::clamp (sxy / sxx, 0.01, 0.999);
    fit.ratioOrMore = sxy / sxx < 0.01;
    const auto threshold = (meanY - slope * meanX - c) / (1.0 - slope);
    fit.found = true;
    fit.ratio = 1.0 / slope;

    // The whole curve is compressed when the line reaches down to the quietest step (which is
    // then on it, or right at the threshold), or when no step a dB or less above the quietest is
    // level with it (a knee that starts below it; a threshold between the two would lie within
    // that dB). The curve then cannot tell where below the quietest step the threshold lies, nor
    // the make-up, of which the gain there is the least it can be.
    const auto firstStepDb = curve.inputDb[1] - curve.inputDb[0];
    if (threshold < curve.inputDb[0] + thresholdResolutionDb || (level == 1 && firstStepDb <= fineStepDb))
    {
        fit.compressedThroughout = true;
        fit.thresholdDb = curve.inputDb[0];
        fit.makeupDb = curve.gainDb[0];
        return fit;
    }

    auto gainAtThreshold = std::numeric_limits<double>::quiet_NaN();
    for (size_t m = 1; m < n; ++m)
    {
        const auto x0 = curve.inputDb[m - 1], x1 = curve.inputDb[m];
        if (x0 <= threshold && threshold <= x1)
            gainAtThreshold = curve.gainDb[m - 1]
                              + (threshold - x0) / std::max (x1 - x0, 1e-9) * (curve.gainDb[m] - curve.gainDb[m - 1]);
    }

    fit.thresholdDb = threshold;
    fit.kneeDb = std::isfinite (gainAtThreshold) ? std::max (0.0, 8.0 * (c - gainAtThreshold) / (1.0 - slope)) : 0.0;
    return fit;
}
} // namespace trelka
