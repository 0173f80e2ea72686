#include "engine/SineAnalysis.h"

#include "engine/FloatNoise.h"
#include "engine/FoldedLines.h"
#include "engine/Levels.h"
#include "engine/PowerOfTwo.h"
#include "engine/SettledReading.h"
#include "engine/Spectrum.h"
#include "engine/StimulusRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace trelka
{
namespace
{
// Σ power over the band of hz, leaving out the bins in `taken`.
double freeBandPower (const Spectrum& spectrum, double hz, const std::vector<char>& taken)
{
    const auto centre = spectrum.binOf (hz);
    const auto first = std::max (0, centre - spectrum.halfWidth);
    const auto last = std::min (static_cast<int> (spectrum.power.size()) - 1, centre + spectrum.halfWidth);
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        if (taken[(size_t) i] == 0)
            sum += spectrum.power[(size_t) i];
    return sum;
}
} // namespace

bool thdIsFloatNoise (const SineAnalysis& analysis)
{
    return ! isNoLevel (analysis.fundamentalDb) && isFloatNoise (analysis.thdDb);
}

int sineBlockLength (const SineSettings& settings, double sampleRate)
{
    double wanted = std::max (4096, settings.fftSize);

    // Harmonics sit one fundamental apart; with fewer bins between them than two bands' width, the
    // second harmonic's band would hold the fundamental's main lobe. Longer blocks resolve them;
    // the growth stops at 2^20 samples for frequencies near 0 Hz.
    if (settings.freqHz > 0.0 && sampleRate > 0.0)
    {
        const auto binsApart = 2.0 * kaiserHalfWidth (settings.kaiserBeta) + 2.0;
        wanted = std::max (wanted, std::min (binsApart * sampleRate / settings.freqHz, double (1 << 20)));
    }
    return powerOfTwoAtLeast (wanted);
}

namespace
{
// The sine played and its block analysed: after a settle that holds (readSettled) or, given
// one, after that settle.
Settled<SineAnalysis> playSine (Device& device, const SineSettings& settings, int channel, std::optional<int> settle)
{
    const auto fs = device.sampleRate();
    const auto n = sineBlockLength (settings, fs);
    const auto amplitude = std::pow (10.0, settings.levelDb / 20.0);
    const auto fade = static_cast<int> (fs * 0.005);

    const auto stimulus = [=] (int length)
    {
        std::vector<double> samples ((size_t) length);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            auto value = amplitude * std::sin (2.0 * std::numbers::pi * settings.freqHz * static_cast<double> (i) / fs);
            if ((int) i < fade)
                value *= 0.5 - 0.5 * std::cos (std::numbers::pi * static_cast<double> (i) / fade);
            samples[i] = value;
        }
        return samples;
    };
    const auto read = [&] (const juce::AudioBuffer<float>& output, int start)
    {
        return analyseSine (channelSlice (output, channel, start, n), fs, settings.freqHz, settings.levelDb,
                            settings.maxHarmonic, settings.kaiserBeta);
    };
    if (settle.has_value())
        return { read (renderStimulus (device, stimulus (*settle + n)), *settle), *settle };
    // THD+N and the content that is no harmonic: what a start still ringing raises.
    return readSettled<SineAnalysis> (device, fs, settings.settleSeconds, n, 1, stimulus, read,
                                      [] (const SineAnalysis& reading) { return std::vector<double> { reading.thdnDb, reading.noiseDb }; });
}

bool anyAliased (const SineAnalysis& analysis)
{
    return std::any_of (analysis.harmonics.begin(), analysis.harmonics.end(), [] (const Harmonic& h) { return h.aliased; });
}
} // namespace

SineAnalysis measureSine (Device& device, const SineSettings& settings, int channel)
{
    auto played = playSine (device, settings, channel, std::nullopt);
    const auto first = sineBlockLength (settings, device.sampleRate());
    auto finer = settings;
    // Only as long a block as could read an aliased harmonic: a hard clip's lines lie so densely
    // that at most frequencies none could, and playing it again would only take time. The longer
    // block is read after the settle the first play found: the device has forgotten its start
    // there, however long the block.
    while (anyAliased (played.reading) && played.reading.longerBlockMayRead > 0)
    {
        const auto length = played.reading.longerBlockMayRead * sineBlockLength (finer, device.sampleRate());
        if (length > 4 * first)
            break;
        finer.fftSize = length;
        played = playSine (device, finer, channel, played.settle);
    }
    return played.reading;
}

SineAnalysis analyseSine (const std::vector<double>& block, double sampleRate, double freqHz,
                          double levelDb, int maxHarmonic, double kaiserBeta)
{
    SineAnalysis result;
    result.freqHz = freqHz;
    result.levelDb = levelDb;
    if (block.size() < 1024)
        return result;

    const auto spectrum = kaiserSpectrum (block, sampleRate, kaiserBeta);
    const auto& power = spectrum.power;
    const auto hw = spectrum.halfWidth;
    const auto bins = static_cast<int> (power.size());
    std::vector<char> mask (power.size(), 0);
    for (int i = 0; i <= std::min (hw, bins - 1); ++i)
        mask[(size_t) i] = 1;

    const auto fundamentalPower = spectrum.bandPower (freqHz);
    spectrum.markBand (mask, freqHz);
    const auto fundamental = std::sqrt (spectrum.scale * fundamentalPower);
    result.fundamentalDb = amplitudeToDb (fundamental);
    result.gainDb = result.fundamentalDb - levelDb;

    // The DC region and the fundamental's band: no harmonic and no residual is ever read from them,
    // even when a short block puts a low harmonic's band across the fundamental's main lobe.
    const auto fundamentalBins = mask;

    std::vector<double> amplitudes;
    for (int order = 2; order <= maxHarmonic; ++order)
    {
        const auto hz = order * freqHz;
        if ((hw + 1) * spectrum.binHz + hz >= sampleRate / 2.0)
            break;
        const auto t = std::sqrt (spectrum.scale * freeBandPower (spectrum, hz, fundamentalBins));
        spectrum.markBand (mask, hz);
        result.harmonics.push_back ({ order, hz, fundamental > 0.0 ? amplitudeToDb (t / fundamental) : noLevelDb,
                                      amplitudeToDb (t) });
        amplitudes.push_back (t);
    }

    // THD of the harmonics no folded line reaches; left out where those it reaches could hold 1 %
    // of its power.
    const FoldedLines lines (spectrum, freqHz, 0.0, result.harmonics.empty() ? 1 : result.harmonics.back().order, fundamental);
    double harmonicSum = 0.0, leftOut = 0.0;
    for (size_t i = 0; i < result.harmonics.size(); ++i)
    {
        auto& harmonic = result.harmonics[i];
        const auto t = amplitudes[i];
        harmonic.aliased = lines.reaches (harmonic.hz, t);
        (harmonic.aliased ? leftOut : harmonicSum) += t * t;
        if (const auto longer = harmonic.aliased ? lines.longerBlockThatReads (harmonic.hz, t) : 0;
            longer > 0 && (result.longerBlockMayRead == 0 || longer < result.longerBlockMayRead))
            result.longerBlockMayRead = longer;
    }
    result.thdAliased = leftOut > 0.0 && leftOut >= 0.01 * harmonicSum;

    if (fundamental > 0.0)
    {
        result.thdPercent = 100.0 * std::sqrt (harmonicSum) / fundamental;
        result.thdDb = amplitudeToDb (std::sqrt (harmonicSum) / fundamental);
    }

    // Everything outside the fundamental is summed directly: subtracting the fundamental from the
    // total would cancel a very clean device's residue to nothing in double precision.
    double beyondFundamental = 0.0, residual = 0.0;
    std::vector<double> residuals;
    residuals.reserve (power.size());
    int strongest = -1;
    for (int j = hw + 1; j < bins; ++j)
    {
        const auto p = power[(size_t) j];
        if (fundamentalBins[(size_t) j] == 0)
            beyondFundamental += p;
        if (mask[(size_t) j] != 0)
            continue;
        residual += p;
        residuals.push_back (p);
        if (strongest < 0 || p > power[(size_t) strongest])
            strongest = j;
    }

    if (fundamentalPower > 0.0)
    {
        const auto ratio = beyondFundamental / fundamentalPower;
        result.thdnPercent = 100.0 * std::sqrt (ratio);
        result.thdnDb = powerToDb (ratio);
        result.noiseDb = powerToDb (residual / fundamentalPower);

        if (strongest >= 0)
        {
            double line = 0.0;
            for (int j = std::max (0, strongest - hw); j <= std::min (bins - 1, strongest + hw); ++j)
                if (mask[(size_t) j] == 0)
                    line += power[(size_t) j];
            result.worstSpurDb = powerToDb (line / fundamentalPower);
            result.worstSpurHz = strongest * spectrum.binHz;
        }
    }

    if (! residuals.empty())
    {
        const auto middle = residuals.begin() + (std::ptrdiff_t) (residuals.size() / 2);
        std::nth_element (residuals.begin(), middle, residuals.end());
        result.noiseFloorDb = powerToDb (spectrum.scale * *middle);
    }

    spectrum.toDisplay (result.displayHz, result.displayDb, 10.0, 1600);
    return result;
}
} // namespace trelka
