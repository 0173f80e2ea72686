#include "engine/NullTest.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/NonFinite.h"
#include "engine/PowerOfTwo.h"
#include "platform/CountText.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace trelka
{
namespace
{
constexpr int widestLag = 4096;

// Below this correlation between A and the shifted B, at most a quarter of A's energy nulls:
// what is left is mostly A, whatever lag was taken.
constexpr double alignedCorrelation = 0.5;

// The first lag of largest cross-correlation between the mono sums of the first seconds, within
// widestLag of the expected one.
int findLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames, double sampleRate,
             int expectedLag)
{
    const auto length = std::min ((int) (10.0 * sampleRate), frames);
    const auto n = (size_t) powerOfTwoAtLeast (2.0 * length);

    std::vector<double> monoA (n, 0.0), monoB (n, 0.0);
    for (int k = 0; k < length; ++k)
    {
        monoA[(size_t) k] = ((double) a.getSample (0, k) + a.getSample (1, k)) * 0.5;
        monoB[(size_t) k] = ((double) b.getSample (0, k) + b.getSample (1, k)) * 0.5;
    }

    const auto& fft = realFftFor (n);
    std::vector<std::complex<double>> spectrumA (n / 2 + 1), spectrumB (n / 2 + 1);
    fft.forward (monoA.data(), n, spectrumA.data());
    fft.forward (monoB.data(), n, spectrumB.data());
    for (size_t i = 0; i < spectrumA.size(); ++i)
        spectrumA[i] *= std::conj (spectrumB[i]);
    std::vector<double> correlation (n);
    fft.inverse (spectrumA.data(), correlation.data());

    // Lags of N/2 or more fold onto other lags of the circular correlation (-4096 onto 0 when
    // N is 4096), so the search stays inside what the correlation can tell apart.
    const auto widest = (int) (n / 2) - 1;
    const auto first = std::max (-widest, expectedLag - widestLag);
    const auto last = std::min (widest, expectedLag + widestLag);
    auto lag = first <= last ? std::clamp (expectedLag, first, last) : expectedLag;
    double best = -1.0;
    for (int k = first; k <= last; ++k)
    {
        const auto value = correlation[(size_t) ((k + (int) n) % (int) n)];
        if (value > best)
        {
            best = value;
            lag = k;
        }
    }
    return lag;
}
} // namespace

NullTest nullTest (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double sampleRate,
                   bool matchGain, int expectedLag)
{
    NullTest result;
    const auto frames = std::min (a.getNumSamples(), b.getNumSamples());
    if (a.getNumChannels() < 2 || b.getNumChannels() < 2)
    {
        result.notRun = "a null test needs two channels of each render";
        return result;
    }
    if (frames < nullTestMinimumFrames)
    {
        result.notRun = "too short for a null test: " + countText (frames, "sample", "samples") + ", at least "
                      + juce::String (nullTestMinimumFrames);
        return result;
    }
    // A NaN or an infinity would make the lag, the gain and the residual NaN or infinite.
    for (const auto& [render, name] : { std::pair { &a, "A's" }, std::pair { &b, "B's" } })
        if (const auto bad = firstNonFinite (*render); bad.found)
        {
            result.notRun = juce::String ("no null test: ") + name + " render holds " + nonFiniteText (bad, sampleRate);
            return result;
        }
    result.ran = true;

    const auto lag = findLag (a, b, frames, sampleRate, expectedLag);

    double cross = 0.0, energyB = 0.0, energyPaired = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int j = std::max (lag, 0); j < frames && j - lag < frames; ++j)
        {
            const double x = a.getSample (c, j), y = b.getSample (c, j - lag);
            cross += x * y;
            energyB += y * y;
            energyPaired += x * x;
        }
    const auto gain = matchGain && energyB > 0.0 ? cross / energyB : 1.0;

    result.residual.setSize (2, frames);
    double energyResidual = 0.0, energyA = 0.0, peak = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        const auto* x = a.getReadPointer (c);
        const auto* y = b.getReadPointer (c);
        auto* out = result.residual.getWritePointer (c);
        for (int j = 0; j < frames; ++j)
        {
            const auto from = j - lag;
            const auto shifted = from >= 0 && from < frames ? (double) y[from] : 0.0;
            const auto r = (double) x[j] - gain * shifted;
            out[j] = (float) r;
            energyResidual += r * r;
            energyA += (double) x[j] * x[j];
            peak = std::max (peak, std::abs (r));
        }
    }

    result.lag = lag;
    result.aligned = energyB > 0.0 && energyPaired > 0.0 && cross >= alignedCorrelation * std::sqrt (energyB * energyPaired);
    result.gainDb = amplitudeToDb (gain);
    result.residualDb = powerToDb (energyResidual / std::max (energyA, 1e-30));
    result.residualPeakDbfs = amplitudeToDb (peak);
    return result;
}
} // namespace trelka
