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
    const auto step = settle + window;
    const auto leadIn = static_cast<int> (0.1 * fs);
    const auto ramp = static_cast<int> (0.001 * fs);
    const auto count = static_cast<int> (levels.size());

    std::vector<double> stimulus ((size_t) (leadIn + count * step), 0.0);
    double previous = 0.0;
    for (int n = 0; n < count; ++n)
    {
        const auto target = std::pow (10.0, levels[(size_t) n] / 20.0);
        for (int i = 0; i < step; ++i)
        {
            const auto t = leadIn + n * step + i;
            const auto a = i < ramp ? previous + (target - previous) * i / ramp : target;
            stimulus[(size_t) t] = a * std::sin (2.0 * std::numbers::pi * freqHz * t / fs);
        }
        previous = target;
    }

    const auto output = renderStimulusToArrival (device, stimulus);
    for (int n = 0; n < count; ++n)
    {
        const auto block = channelSlice (output, channel, leadIn + n * step + settle, window);
        double sum = 0.0;
        for (auto x : block)
            sum += x * x;
        const auto rms = std::sqrt (sum / window);
        const auto level = levels[(size_t) n];
        const auto out = amplitudeToDb (rms * std::sqrt (2.0));
        curve.inputDb.push_back (level);
        curve.outputDb.push_back (out);
        curve.gainDb.push_back (out - level);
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
