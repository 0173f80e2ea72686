#include "engine/Intermodulation.h"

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
// The products of one measurement, with their running power sums against the reference.
struct ProductSums
{
    ProductSums (const Spectrum& s, double r, const FoldedLines& l, Intermodulation& into)
        : spectrum (s), reference (r), lines (l), result (into)
    {
    }

    const Spectrum& spectrum;
    double reference;
    const FoldedLines& lines;
    Intermodulation& result;
    double total = 0.0, second = 0.0, third = 0.0;
    std::vector<int> binsTaken;

    void addImdProduct (int order, double hz)
    {
        if (hz <= 0.0 || hz >= spectrum.sampleRate / 2.0 - (spectrum.halfWidth + 1) * spectrum.binHz)
            return;

        const auto a = spectrum.amplitudeAt (hz);
        const auto aliased = lines.reaches (hz, a);
        result.products.push_back ({ order, hz, reference > 0.0 ? amplitudeToDb (a / reference) : noLevelDb,
                                     amplitudeToDb (a), aliased });
        // An aliased product is no figure: it leaves its order's total unmeasured.
        if (aliased)
        {
            if (const auto longer = lines.longerBlockThatReads (hz, a);
                longer > 0 && (result.longerBlockMayRead == 0 || longer < result.longerBlockMayRead))
                result.longerBlockMayRead = longer;
            result.imdAliased = true;
            if (order == 2)
                result.d2Aliased = true;
            else if (order == 3)
                result.d3Aliased = true;
            return;
        }

        // Two products may fall on one line (DFD about 200 Hz: f2 − f1 = 2·f1 − f2 = 80 Hz); both
        // are listed, but the line's power enters the totals once, under the first of them.
        const auto bin = spectrum.binOf (hz);
        for (auto taken : binsTaken)
            if (taken == bin)
                return;
        binsTaken.push_back (bin);

        total += a * a;
        if (order == 2)
            second += a * a;
        else if (order == 3)
            third += a * a;
    }
};
} // namespace

namespace
{
// The pair played and its block analysed: after a settle that holds (readSettled) or, given
// one, after that settle.
Settled<Intermodulation> playTones (Device& device, const ImdSettings& settings, int channel, std::optional<int> settle)
{
    enum class Kind { smpte, ccif, dfd };
    const auto name = settings.kind.toLowerCase();
    const auto kind = name == "ccif" ? Kind::ccif : name == "dfd" ? Kind::dfd : Kind::smpte;
    const auto fs = device.sampleRate();

    Intermodulation result;
    result.kind = kind == Kind::ccif ? "ccif" : kind == Kind::dfd ? "dfd" : "smpte";
    result.levelDb = settings.levelDb;

    double f1 = 60.0, f2 = 7000.0;
    if (kind == Kind::ccif)
    {
        f1 = std::min (0.4 * fs, 19000.0);
        f2 = f1 + 1000.0;
    }
    else if (kind == Kind::dfd)
    {
        const auto centre = settings.centreHz < 200.0 ? 200.0 : std::min (settings.centreHz, 0.45 * fs - 40.0);
        f1 = centre - 40.0;
        f2 = centre + 40.0;
    }
    result.f1Hz = f1;
    result.f2Hz = f2;

    const auto amplitude = std::pow (10.0, settings.levelDb / 20.0);
    const auto a1 = (kind == Kind::smpte ? 0.8 : 0.5) * amplitude;
    const auto a2 = (kind == Kind::smpte ? 0.2 : 0.5) * amplitude;

    const auto n = powerOfTwoAtLeast (static_cast<int> (fs * settings.analysisSeconds));
    const auto fade = 0.01 * fs;
    const auto stimulus = [=] (int length)
    {
        std::vector<double> samples ((size_t) length);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const auto t = static_cast<double> (i) / fs;
            auto value = a1 * std::sin (2.0 * std::numbers::pi * f1 * t) + a2 * std::sin (2.0 * std::numbers::pi * f2 * t);
            if ((double) i < std::trunc (fade))
                value *= static_cast<double> (i) / fade;
            samples[i] = value;
        }
        return samples;
    };

    const auto read = [&] (const juce::AudioBuffer<float>& output, int start)
    {
        auto reading = result;
        const auto spectrum = kaiserSpectrum (channelSlice (output, channel, start, n), fs, 20.0);
        const auto reference = kind == Kind::dfd ? spectrum.amplitudeAt (f1) + spectrum.amplitudeAt (f2)
                                                 : spectrum.amplitudeAt (f2);
        // The arithmetic works at the louder of the tones played and their answers.
        const auto arithmetic = std::max ({ a1, a2, spectrum.amplitudeAt (f1), spectrum.amplitudeAt (f2) });
        const FoldedLines lines (spectrum, f1, f2, kind == Kind::smpte ? 4 : 3, arithmetic);
        ProductSums sums (spectrum, reference, lines, reading);
        if (kind == Kind::smpte)
        {
            for (int k = 1; k <= 3; ++k)
            {
                sums.addImdProduct (k + 1, f2 - k * f1);
                sums.addImdProduct (k + 1, f2 + k * f1);
            }
        }
        else
        {
            sums.addImdProduct (2, f2 - f1);
            sums.addImdProduct (3, 2.0 * f1 - f2);
            sums.addImdProduct (3, 2.0 * f2 - f1);
        }

        if (reference > 0.0)
        {
            reading.imdPercent = 100.0 * std::sqrt (sums.total) / reference;
            reading.imdDb = amplitudeToDb (std::sqrt (sums.total) / reference);
            reading.d2Db = amplitudeToDb (std::sqrt (sums.second) / reference);
            reading.d3Db = amplitudeToDb (std::sqrt (sums.third) / reference);
        }

        spectrum.toDisplay (reading.displayHz, reading.displayDb, 10.0, 1600);
        return reading;
    };

    if (settle.has_value())
        return { read (renderStimulus (device, stimulus (*settle + n)), *settle), *settle };
    return readSettled<Intermodulation> (device, fs, settings.settleSeconds, n, 1, stimulus, read,
                                         [] (const Intermodulation& reading) { return std::vector<double> { reading.imdDb }; });
}
} // namespace

Intermodulation measureIntermodulation (Device& device, const ImdSettings& settings, int channel)
{
    auto played = playTones (device, settings, channel, std::nullopt);
    auto longer = settings;
    // Only as long a block as could read an aliased product: where none could, playing the pair
    // again would only take time. The longer block is read after the settle the first play found.
    while (played.reading.imdAliased && played.reading.longerBlockMayRead > 0
           && longer.analysisSeconds * played.reading.longerBlockMayRead <= 4.0 * settings.analysisSeconds)
    {
        longer.analysisSeconds *= played.reading.longerBlockMayRead;
        played = playTones (device, longer, channel, played.settle);
    }
    return played.reading;
}
} // namespace trelka
