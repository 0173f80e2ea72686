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
// The band of hz, leaving out the bins in `taken`: Σ their power, and how many.
struct FreeBand
{
    double power = 0.0;
    int bins = 0;
};

FreeBand freeBand (const Spectrum& spectrum, double hz, const std::vector<char>& taken)
{
    const auto centre = spectrum.binOf (hz);
    const auto first = std::max (0, centre - spectrum.halfWidth);
    const auto last = std::min (static_cast<int> (spectrum.power.size()) - 1, centre + spectrum.halfWidth);
    FreeBand band;
    for (int i = first; i <= last; ++i)
        if (taken[(size_t) i] == 0)
        {
            band.power += spectrum.power[(size_t) i];
            ++band.bins;
        }
    return band;
}

// The analysis' floor around a frequency, as the mean power of one bin: the median of the bins
// beside its band that no line of the analysis takes, as noise spreads (a bin of noise reads its
// mean times ln 2 at the median). No floor (0) where too few such bins lie within three bands'
// width either side.
double floorBinPower (const Spectrum& spectrum, double hz, const std::vector<char>& taken)
{
    const auto centre = spectrum.binOf (hz);
    const auto band = 2 * spectrum.halfWidth + 1;
    const auto bins = static_cast<int> (spectrum.power.size());
    std::vector<double> beside;
    beside.reserve ((size_t) (6 * band));
    for (int i = centre - spectrum.halfWidth - 3 * band; i <= centre + spectrum.halfWidth + 3 * band; ++i)
        if (i >= 0 && i < bins && std::abs (i - centre) > spectrum.halfWidth && taken[(size_t) i] == 0)
            beside.push_back (spectrum.power[(size_t) i]);
    if ((int) beside.size() < band)
        return 0.0;
    const auto middle = beside.begin() + (std::ptrdiff_t) (beside.size() / 2);
    std::nth_element (beside.begin(), middle, beside.end());
    return *middle / std::numbers::ln2;
}

// A line stands clear of the floor where the top of its lobe holds sixteen times a bin's mean
// (12 dB): a bin of noise reaches that with a chance of e^-16, the strongest of the three a line's
// top is looked for in about once in three million. Judged by the lobe's top, as a plain spectrum
// shows it, a line is read down to the floor of one bin: the band's sum holds the noise of all its
// bins, 9 dB more.
constexpr double clearOfFloor = 16.0;

// A modulation's sidebands stand this far over the spectrum's median bin (10 dB): over the noise,
// which reaches it about once in 20 000 bins.
constexpr double sidebandOverMedian = 10.0;

// The bins beside a line's band that a device moving by itself fills with its modulation's
// sidebands (an LFO of 0.5 Hz widens the line's main lobe, one of 5 Hz puts lines of its own
// beside it, a triangle's corners spread them as 1/n² far out): out from the band's edge on either
// side, for as long as another bin above the floor follows within a band's width, and no further
// than the band of the second harmonic.
void markSidebands (const Spectrum& spectrum, std::vector<char>& mask, double hz, double floorPower)
{
    const auto bins = static_cast<int> (spectrum.power.size());
    const auto centre = spectrum.binOf (hz);
    const auto band = 2 * spectrum.halfWidth + 1;
    const auto furthest = spectrum.binOf (2.0 * hz) - spectrum.halfWidth - 1 - centre;
    for (const auto step : { -1, 1 })
    {
        auto edge = centre + step * spectrum.halfWidth;
        for (auto j = edge + step; j >= 0 && j < bins && std::abs (j - centre) <= furthest && std::abs (j - edge) <= band; j += step)
            if (spectrum.power[(size_t) j] > floorPower)
                edge = j;
        for (auto j = centre; j != edge + step; j += step)
            if (j >= 0 && j < bins)
                mask[(size_t) j] = 1;
    }
}
} // namespace

bool thdIsFloatNoise (const SineAnalysis& analysis)
{
    return ! isNoLevel (analysis.fundamentalDb) && ! analysis.thdNoHarmonic && ! analysis.thdUnderFloor
        && isFloatNoise (analysis.thdDb);
}

bool isReading (const Harmonic& harmonic)
{
    return ! harmonic.aliased && ! harmonic.underFloor && ! isFloatNoise (harmonic.relativeDb);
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
                            settings.maxHarmonic, settings.kaiserBeta, settings.mayMoveShare, device.movesOverTime());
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
    auto finer = settings;
    // Where the products the analysis does not read all land clear of the harmonics a few hertz
    // away, the sine is played there: its own lines then stand alone in any block. It is played
    // after the settle the first play found: the device has forgotten its start there.
    if (anyAliased (played.reading) && played.reading.movedHzMayRead > 0.0)
    {
        finer.freqHz = played.reading.movedHzMayRead;
        finer.mayMoveShare = 0.0;
        played = playSine (device, finer, channel, played.settle);
    }
    const auto first = sineBlockLength (finer, device.sampleRate());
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
                          double levelDb, int maxHarmonic, double kaiserBeta, double moveShare, bool moving)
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

    // A device that moves by itself answers with the sine it gave at each moment: the sidebands
    // around the line are that movement, no spur, no noise and no harmonic.
    result.moves = moving;
    if (moving)
    {
        std::vector<double> sorted (power);
        const auto middle = sorted.begin() + (std::ptrdiff_t) (sorted.size() / 2);
        std::nth_element (sorted.begin(), middle, sorted.end());
        markSidebands (spectrum, mask, freqHz, sidebandOverMedian * *middle);
    }

    // The DC region and the fundamental's band: no harmonic and no residual is ever read from them,
    // even when a short block puts a low harmonic's band across the fundamental's main lobe.
    const auto fundamentalBins = mask;

    std::vector<double> amplitudes;
    std::vector<int> bandBins;
    for (int order = 2; order <= maxHarmonic; ++order)
    {
        const auto hz = order * freqHz;
        if ((hw + 1) * spectrum.binHz + hz >= sampleRate / 2.0)
        {
            result.thdNoHarmonic = order == 2 && fundamental > 0.0;
            break;
        }
        const auto band = freeBand (spectrum, hz, fundamentalBins);
        const auto t = std::sqrt (spectrum.scale * band.power);
        spectrum.markBand (mask, hz);
        result.harmonics.push_back ({ order, hz, fundamental > 0.0 ? amplitudeToDb (t / fundamental) : noLevelDb,
                                      amplitudeToDb (t) });
        amplitudes.push_back (t);
        bandBins.push_back (band.bins);
    }

    // The float noise is judged against the level the arithmetic works at: a filter that takes a
    // tone down still rounds at the level it was given.
    const auto arithmetic = std::max (std::pow (10.0, levelDb / 20.0), fundamental);
    std::vector<double> byOrder (result.harmonics.size() + 2, 0.0);
    for (size_t i = 0; i < result.harmonics.size(); ++i)
    {
        auto& harmonic = result.harmonics[i];
        const auto t = amplitudes[i];
        byOrder[(size_t) harmonic.order] = t;
        if (! (t > floatNoiseShare * arithmetic))
        {
            harmonic.relativeDb = noLevelDb;
            continue;
        }
        const auto floor = floorBinPower (spectrum, harmonic.hz, mask);
        if (! (fundamental > 0.0 && floor > 0.0))
            continue;
        // The fundamental's bins are never a harmonic's: a top among them is none.
        const auto top = fundamentalBins[(size_t) std::min (bins - 1, spectrum.binOf (harmonic.hz))] != 0 ? 0.0 : spectrum.lineTop (harmonic.hz);
        if (top < clearOfFloor * floor)
        {
            // A band whose content stands nowhere near its place (a folded line at its edge), at
            // a place under the float noise, holds nothing of the device's there either.
            const auto most = std::sqrt (spectrum.lineScale * std::max (top, floor));
            if (most > floatNoiseShare * arithmetic)
            {
                harmonic.underFloor = true;
                harmonic.floorDb = amplitudeToDb (most / fundamental);
            }
            else
            {
                harmonic.relativeDb = noLevelDb;
            }
            continue;
        }
        // A line clear of the floor: its band also sums the floor's noise in each of its bins,
        // which a reading near the floor would otherwise take for the line's.
        const auto noise = spectrum.scale * floor * bandBins[i];
        amplitudes[i] = std::sqrt (std::max (0.0, t * t - noise));
        byOrder[(size_t) harmonic.order] = amplitudes[i];
        harmonic.relativeDb = amplitudeToDb (amplitudes[i] / fundamental);
        harmonic.levelDb = amplitudeToDb (amplitudes[i]);
    }

    // THD of the harmonics read as lines; left out where those a folded line reaches could hold 1 %
    // of its power, and a bound where those under the floor could.
    // Learning how loud the products not read can be takes a look at every order's place: only
    // where some harmonic may be a line.
    const auto mayBeLine = [] (const Harmonic& h) { return ! isFloatNoise (h.relativeDb) && ! h.underFloor; };
    std::optional<FoldedLines> lines;
    if (std::any_of (result.harmonics.begin(), result.harmonics.end(), mayBeLine))
        lines.emplace (spectrum, freqHz, 0.0, result.harmonics.back().order, arithmetic, byOrder);
    double harmonicSum = 0.0, leftOut = 0.0, underFloor = 0.0;
    for (size_t i = 0; i < result.harmonics.size(); ++i)
    {
        auto& harmonic = result.harmonics[i];
        const auto t = amplitudes[i];
        if (isFloatNoise (harmonic.relativeDb))
            continue;
        // What the floor holds is no line, whatever reaches it.
        if (harmonic.underFloor)
        {
            const auto bound = std::pow (10.0, harmonic.floorDb / 20.0) * fundamental;
            underFloor += bound * bound;
            continue;
        }
        harmonic.aliased = lines->reaches (harmonic.hz, t);
        if (! harmonic.aliased)
        {
            harmonicSum += t * t;
            continue;
        }
        leftOut += t * t;
        if (const auto longer = lines->longerBlockThatReads (harmonic.hz, t);
            longer > 0 && (result.longerBlockMayRead == 0 || longer < result.longerBlockMayRead))
            result.longerBlockMayRead = longer;
    }
    result.thdAliased = leftOut > 0.0 && leftOut >= 0.01 * harmonicSum;
    result.thdUnderFloor = ! result.thdAliased && underFloor > 0.0 && underFloor >= 0.01 * harmonicSum;
    if (result.thdUnderFloor)
        harmonicSum += underFloor;
    if (leftOut > 0.0 && moveShare > 0.0)
        result.movedHzMayRead = lines->clearFrequencyNear (moveShare);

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
