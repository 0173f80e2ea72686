#include "engine/Loudness.h"

#include "engine/Levels.h"
#include "engine/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trelka
{
namespace
{
// One stage in transposed direct form II, in double precision.
struct BiquadState
{
    double s1 = 0.0, s2 = 0.0;

    double process (const BiquadCoefficients& c, double x)
    {
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// The integrated loudness of gating-block powers: the absolute gate at −70 LUFS, then the
// relative gate 10 LU below the loudness of what passed it.
double gatedLoudness (const std::vector<double>& blocks)
{
    double sum = 0.0;
    int kept = 0;
    for (auto power : blocks)
        if (power > 0.0 && lufs (power) > -70.0)
        {
            sum += power;
            ++kept;
        }

    if (kept == 0)
        return noLevelDb;

    const auto relativeGate = lufs (sum / kept) - 10.0;
    sum = 0.0;
    kept = 0;
    for (auto power : blocks)
        if (power > 0.0 && lufs (power) > -70.0 && lufs (power) > relativeGate)
        {
            sum += power;
            ++kept;
        }

    return kept == 0 ? noLevelDb : lufs (sum / kept);
}
} // namespace

double lufs (double meanSquare)
{
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) - 0.691 : noLevelDb;
}

void kWeighting (double sampleRate, BiquadCoefficients& shelf, BiquadCoefficients& highPass)
{
    // The pre-filter and the RLB high-pass of BS.1770 designed for any rate; at 48 kHz these
    // give the standard's tabulated coefficients.
    {
        const auto k = std::tan (5284.078578647628 / sampleRate); // π × 1681.97 Hz
        const auto vh = std::pow (10.0, 0.19999219269866736);      // +3.99984 dB
        const auto vb = std::pow (vh, 0.4996667741545416);
        const auto q = 0.7071752369554196;
        const auto a0 = 1.0 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const auto k = std::tan (119.8061151453059 / sampleRate); // π × 38.135 Hz
        const auto q = 0.5003270373238773;
        const auto a0 = 1.0 + k / q + k * k;
        // The numerator stays 1, −2, 1 undivided, as the standard's table has it.
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }
}

Loudness measureLoudness (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    Loudness result;
    const auto channels = audio.getNumChannels();
    const auto samples = audio.getNumSamples();
    if (channels <= 0 || samples <= 0)
        return result;

    BiquadCoefficients shelf, highPass;
    kWeighting (sampleRate, shelf, highPass);

    const auto hop = std::max (1, (int) std::round (0.1 * sampleRate));
    const auto hops = samples / hop;
    std::vector<double> hopEnergy ((size_t) hops, 0.0);

    // Two channels at a time, hop by hop: the two filters' chains of dependent operations run
    // side by side, and channels 0 and 1 give the correlation's sums on the way.
    double peak = 0.0, sumOfSquares = 0.0, truePeakMax = 0.0;
    for (int c = 0; c < channels; c += 2)
    {
        const auto pair = c + 1 < channels;
        const auto* x = audio.getReadPointer (c);
        const auto* y = audio.getReadPointer (pair ? c + 1 : c); // read as silence when alone
        BiquadState xShelf, xHighPass, yShelf, yHighPass;
        double xx = 0.0, yy = 0.0, xy = 0.0;
        for (int start = 0; start < samples; start += hop)
        {
            const auto end = std::min (samples, start + hop);
            double xEnergy = 0.0, yEnergy = 0.0;
            for (int i = start; i < end; ++i)
            {
                const double a = x[i], b = pair ? y[i] : 0.0;
                const auto wa = xHighPass.process (highPass, xShelf.process (shelf, a));
                const auto wb = yHighPass.process (highPass, yShelf.process (shelf, b));
                xEnergy += wa * wa;
                yEnergy += wb * wb;
                peak = std::max ({ peak, std::abs (a), std::abs (b) });
                xx += a * a;
                yy += b * b;
                xy += a * b;
            }
            if (const auto h = start / hop; h < hops)
                hopEnergy[(size_t) h] += xEnergy + yEnergy;
        }
        sumOfSquares += xx + yy;
        if (c == 0 && pair && xx > 0.0 && yy > 0.0)
            result.correlation = xy / std::sqrt (xx * yy);

        truePeakMax = std::max (truePeakMax, truePeak (x, samples));
        if (pair)
            truePeakMax = std::max (truePeakMax, truePeak (y, samples));
    }

    result.samplePeakDbfs = amplitudeToDb (peak);
    result.rmsDbfs = powerToDb (sumOfSquares / ((double) channels * samples));
    result.crestDb = result.samplePeakDbfs - result.rmsDbfs;
    result.truePeakDbtp = amplitudeToDb (truePeakMax);

    std::vector<double> blocks;
    for (int k = 0; k + 4 <= hops; ++k)
        blocks.push_back ((hopEnergy[(size_t) k] + hopEnergy[(size_t) k + 1] + hopEnergy[(size_t) k + 2]
                           + hopEnergy[(size_t) k + 3]) / (4.0 * hop));
    result.integratedLufs = gatedLoudness (blocks);

    for (int m = 0; m + 30 <= hops; ++m)
    {
        double energy = 0.0;
        for (int h = m; h < m + 30; ++h)
            energy += hopEnergy[(size_t) h];
        result.shortTermMaxLufs = std::max (result.shortTermMaxLufs, lufs (energy / (30.0 * hop)));
    }

    return result;
}
} // namespace trelka
