#include "tests/ReferenceTwin.h"

#include "engine/Fft.h"
#include "engine/FloatNoise.h"
#include "engine/FrequencyResponse.h"
#include "engine/Levels.h"
#include "engine/SineAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

// The test plug-ins that make lines with memory (a curve behind crossovers, a low-pass or a delay)
// or motion (a panner), read by the bench's swept harmonics and stepped sine against a plain
// Blackman-Harris transform of a steady sine rendered through the same instance.
namespace
{
using trelka::plugin::MeasurementKind;
using Reference = trelka::test::ReferenceTwin;

constexpr int block = 512;
constexpr double levelDb = -18.0;

// The input, the same on both channels, through the instance from rest in blocks of 512: one
// output channel.
std::vector<double> renderFromRest (juce::AudioPluginInstance& instance, double rate, int length, int channel,
                                    const std::function<double (int)>& input)
{
    instance.prepareToPlay (rate, block);
    instance.reset();
    juce::MidiBuffer midi;
    std::vector<double> output;
    output.reserve (static_cast<size_t> (length));
    for (int start = 0; start < length; start += block)
    {
        const auto count = std::min (block, length - start);
        juce::AudioBuffer<float> buffer (2, count);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < count; ++i)
                buffer.setSample (ch, i, static_cast<float> (input (start + i)));
        instance.processBlock (buffer, midi);
        for (int i = 0; i < count; ++i)
            output.push_back (buffer.getSample (channel, i));
    }
    return output;
}

// Each variant is a plain formula: a steady input (after its filters have settled) or a moment of
// its pan gives a value in closed form. Coefficients follow the rate it is prepared at.
TEST (ShapingPlugins, SteadyInputsComeOutAsTheirFormulasSay)
{
    struct Case
    {
        const char* bundle;
        double input;   // a constant from sample 0
        double seconds; // read at this moment, sample round (seconds · rate) + offset
        int offset;
        double left, right;
    };
    const auto bent = [] (double x, double d, double b) { return (std::tanh (d * x + b) - std::tanh (b)) / d; };
    const auto theta = [] (double t) { return std::numbers::pi / 4.0 * (1.0 + 0.8 * std::sin (std::numbers::pi * t)); };
    const Case cases[] = {
        // The high-passes take the constant out of the upper bands: only the low band's curve.
        // tanh (0.4) / 8, and (tanh 0.7 - tanh 0.3) / 8.
        { "TrelkaTestBandSplit", 0.05, 0.5, 0, bent (0.05, 8.0, 0.0), bent (0.05, 8.0, 0.0) },
        { "TrelkaTestBandSplitAsymmetric", 0.05, 0.5, 0, bent (0.05, 8.0, 0.3), bent (0.05, 8.0, 0.3) },
        // The low-pass passes the constant whole: 0.5 u / (1 + u), u = 10 x.
        { "TrelkaTestOverdrive", 0.05, 0.5, 0, 1.0 / 6.0, 1.0 / 6.0 },
        { "TrelkaTestOverdrive", -0.2, 0.5, 0, -0.5 * 2.0 / 3.0, -0.5 * 2.0 / 3.0 },
        // Nothing before 3 ms (132 samples at 44.1 kHz, 144 at 48, 288 at 96, 576 at 192), the curve from there on.
        { "TrelkaTestDelayedAsymmetric", 0.05, 0.003, -1, 0.0, 0.0 },
        { "TrelkaTestDelayedAsymmetric", 0.05, 0.003, 0, bent (0.05, 4.0, 0.5), bent (0.05, 4.0, 0.5) },
        // Left x cos θ, right x sin θ, θ = π/4 (1 + 0.8 sin (π t)): centred at 0 s, furthest right at 0.5 s.
        { "TrelkaTestSinePanner", 0.5, 0.0, 0, 0.5 * std::cos (std::numbers::pi / 4.0),
          0.5 * std::sin (std::numbers::pi / 4.0) },
        { "TrelkaTestSinePanner", 0.5, 0.5, 0, 0.5 * std::cos (0.45 * std::numbers::pi),
          0.5 * std::sin (0.45 * std::numbers::pi) },
        { "TrelkaTestSinePanner", 0.5, 1.3, 0, 0.5 * std::cos (theta (1.3)), 0.5 * std::sin (theta (1.3)) },
    };
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : cases)
        {
            Reference plugIn (juce::String ("vst3:") + c.bundle, rate);
            ASSERT_NE (plugIn.processor, nullptr) << c.bundle;
            const auto at = static_cast<int> (std::lround (c.seconds * rate)) + c.offset;
            const auto constant = [&c] (int) { return c.input; };
            const auto left = renderFromRest (*plugIn.processor, rate, at + 1, 0, constant);
            const auto right = renderFromRest (*plugIn.processor, rate, at + 1, 1, constant);
            EXPECT_NEAR (left[static_cast<size_t> (at)], c.left, 1e-6) << c.bundle << " " << rate << " at " << at;
            EXPECT_NEAR (right[static_cast<size_t> (at)], c.right, 1e-6) << c.bundle << " " << rate << " at " << at;
        }
}

// What a plain transform reads of one harmonic: its power in its lobe beside the fundamental's,
// and the power the bins beside it hold over as many bins, dBc.
struct OwnLine
{
    double dbc = trelka::noLevelDb;
    double floorDbc = trelka::noLevelDb;
    bool clear() const { return dbc - floorDbc >= 20.0; }
};

struct OwnReading
{
    double hz = 0.0;
    std::vector<OwnLine> orders; // 2 .. 9; none above Nyquist (NaN there)
    OwnLine thd;                 // of orders 2 .. 9, as the sweep counts them
    OwnLine thdAll;              // of every order under Nyquist, as the stepped sine counts them
};

constexpr int highestOrder = 9;
constexpr size_t ownLength = size_t { 1 } << 18;
constexpr int lobeBins = 4;                // a 4-term Blackman-Harris line of whole periods fills ±3 bins
constexpr int floorFrom = 8, floorTo = 40; // bins from the line's centre the floor is read over

// A steady sine of a whole number of periods in the transform (the nearest to `wantedHz`) from rest:
// a second to settle, then 2^18 samples under a 4-term Blackman-Harris window, whose lines of
// whole periods leak nothing beyond their lobes.
OwnReading ownReading (juce::AudioPluginInstance& instance, double rate, double wantedHz)
{
    const auto periods = std::round (wantedHz * static_cast<double> (ownLength) / rate);
    OwnReading reading;
    reading.hz = periods * rate / static_cast<double> (ownLength);
    const auto settle = static_cast<int> (rate);
    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    const auto w = 2.0 * std::numbers::pi * periods / static_cast<double> (ownLength);
    const auto output =
        renderFromRest (instance, rate, settle + static_cast<int> (ownLength), 0,
                        [&] (int n) { return amplitude * std::sin (w * static_cast<double> (n - settle)); });

    std::vector<double> windowed (ownLength);
    for (size_t n = 0; n < ownLength; ++n)
    {
        const auto phase = 2.0 * std::numbers::pi * static_cast<double> (n) / static_cast<double> (ownLength);
        const auto window =
            0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2.0 * phase) - 0.01168 * std::cos (3.0 * phase);
        windowed[n] = window * output[static_cast<size_t> (settle) + n];
    }
    const auto bins = trelka::forwardRealFft (windowed, ownLength);
    const auto binCount = static_cast<long> (bins.size());
    struct Sum
    {
        double power = 0.0;
        long bins = 0;
    };
    const auto sum = [&] (long from, long to)
    {
        Sum s;
        for (auto b = std::max (0L, from); b <= std::min (binCount - 1, to); ++b, ++s.bins)
            s.power += std::norm (bins[static_cast<size_t> (b)]);
        return s;
    };
    const auto centre = static_cast<long> (periods);
    const auto lobe = [&] (long k) { return sum (k * centre - lobeBins, k * centre + lobeBins).power; };
    const auto beside = [&] (long k)
    {
        const auto below = sum (k * centre - floorTo, k * centre - floorFrom),
                   above = sum (k * centre + floorFrom, k * centre + floorTo);
        const auto count = below.bins + above.bins;
        return count > 0 ? (below.power + above.power) / static_cast<double> (count) * (2 * lobeBins + 1) : 0.0;
    };
    const auto fundamental = lobe (1);
    const auto dbc = [&] (double p) { return trelka::powerToDb (p / fundamental); };
    double thd = 0.0, thdFloor = 0.0, all = 0.0, allFloor = 0.0;
    for (long k = 2; k * reading.hz < rate / 2.0 && k * centre + lobeBins < binCount; ++k)
    {
        const auto line = lobe (k), floor = beside (k);
        all += line;
        allFloor += floor;
        if (k <= highestOrder)
        {
            thd += line;
            thdFloor += floor;
            reading.orders.push_back ({ dbc (line), dbc (floor) });
        }
    }
    reading.orders.resize (highestOrder - 1, { std::nan (""), std::nan ("") });
    reading.thd = { dbc (thd), dbc (thdFloor) };
    reading.thdAll = { dbc (all), dbc (allFloor) };
    return reading;
}

// One row of the table: a harmonic (order 2 .. 9) or THD (order 0) of one plug-in at one rate and
// frequency, as the sweep, the stepped sine and the plain transform read it; or the whole sweep
// (order -1).
struct Row
{
    juce::String device;
    double rate = 0.0, hz = 0.0;
    int order = 0;
    juce::String swept, stepped;
    OwnLine own;
    juce::String verdict; // empty when the readings keep the rules
};

juce::String figure (double db)
{
    return std::isfinite (db) ? juce::String (db, 2) : juce::String ("n/a");
}

// What the sweep shows at a grid point: its reading (none where it is the float noise), or why it
// left one out.
juce::String sweptText (double reading, double folded, double floor)
{
    if (std::isfinite (reading))
        return figure (reading) + (trelka::isFloatNoise (reading) ? " float" : "");
    if (std::isfinite (folded))
        return "aliased " + figure (folded);
    if (std::isfinite (floor))
        return "under " + figure (floor);
    return "n/a";
}

juce::String steppedText (const trelka::Harmonic* harmonic)
{
    if (harmonic == nullptr)
        return "n/a";
    auto text = figure (harmonic->relativeDb);
    if (harmonic->aliased)
        text << " aliased";
    if (harmonic->underFloor)
        text << " under " << figure (harmonic->floorDb);
    if (! harmonic->aliased && ! harmonic->underFloor && ! trelka::isReading (*harmonic))
        text << " float";
    return text;
}

// Empty when a reading lies within 0.2 dB of the plain transform's line, else what is wrong.
juce::String offBy (const char* what, double reading, double line)
{
    return std::abs (reading - line) <= 0.2 ? juce::String()
                                            : juce::String (what) + " off by " + figure (reading - line) + " dB";
}

// The rules a swept reading keeps against a clear line of the plain transform: read within 0.2 dB,
// or left out as aliased where the folded content in its window is within 20 dB of the line.
juce::String sweptVerdict (double reading, double folded, double floor, const OwnLine& own)
{
    if (std::isfinite (reading))
        return offBy ("swept", reading, own.dbc);
    if (std::isfinite (folded))
        return folded >= own.dbc - 20.0 ? juce::String()
                                        : "swept aliased, folded " + figure (own.dbc - folded) + " dB under the line";
    if (std::isfinite (floor))
        return "swept under a floor of " + figure (floor) + " over a line of " + figure (own.dbc);
    return "swept missing";
}

juce::String steppedVerdict (const trelka::Harmonic* harmonic, const OwnLine& own)
{
    if (harmonic != nullptr && trelka::isReading (*harmonic))
        return offBy ("stepped", harmonic->relativeDb, own.dbc);
    return "stepped missing";
}

juce::String joined (const juce::String& a, const juce::String& b)
{
    return a.isEmpty() ? b : (b.isEmpty() ? a : a + "; " + b);
}

struct Device
{
    const char* bundle;
    bool moves; // a motion without a curve: no harmonic, nothing aliased
};

const Device devices[] = { { "TrelkaTestBandSplit", false },
                           { "TrelkaTestBandSplitAsymmetric", false },
                           { "TrelkaTestOverdrive", false },
                           { "TrelkaTestDelayedAsymmetric", false },
                           { "TrelkaTestSinePanner", true } };
const double frequencies[] = { 100.0, 1000.0, 5000.0 };

size_t nearestGridPoint (const std::vector<double>& grid, double hz)
{
    size_t best = 0;
    for (size_t i = 1; i < grid.size(); ++i)
        if (std::abs (std::log (grid[i] / hz)) < std::abs (std::log (grid[best] / hz)))
            best = i;
    return best;
}

double gridValue (const std::vector<std::vector<double>>& rows, size_t row, size_t point)
{
    return row < rows.size() ? rows[row][point] : std::nan ("");
}

Row harmonicRow (const Device& device, double rate, const trelka::FrequencyResponse& response, size_t point,
                 const trelka::SineAnalysis& sine, const OwnReading& own, int order)
{
    const auto k = static_cast<size_t> (order - 2);
    const trelka::Harmonic* harmonic = nullptr;
    for (const auto& h : sine.harmonics)
        if (h.order == order)
            harmonic = &h;
    const auto reading = gridValue (response.harmonicDbc, k, point);
    const auto folded = gridValue (response.foldedDbc, k, point);
    const auto floor = gridValue (response.floorDbc, k, point);

    Row row { device.bundle, rate, response.freq[point], order };
    row.swept = sweptText (reading, folded, floor);
    row.stepped = steppedText (harmonic);
    row.own = own.orders[k];
    if (device.moves)
    {
        if ((std::isfinite (reading) && ! trelka::isFloatNoise (reading)) || std::isfinite (folded))
            row.verdict = "swept shows a harmonic of a motion";
        if (harmonic != nullptr && (trelka::isReading (*harmonic) || harmonic->aliased))
            row.verdict = joined (row.verdict, "stepped shows a harmonic of a motion");
    }
    else if (row.own.clear())
    {
        // Past the sweep's end no order is read.
        if (order * response.freq[point] <= response.endHz)
            row.verdict = sweptVerdict (reading, folded, floor, row.own);
        row.verdict = joined (row.verdict, steppedVerdict (harmonic, row.own));
    }
    return row;
}

// Whether the sweep may leave its THD out at a grid point for aliasing: an order it counts is left
// out as aliased by the rule a line keeps (folded content within 20 dB of it), and that line holds
// enough of the THD that leaving it out moves the THD by 0.2 dB.
bool thdAliasedByALine (const trelka::FrequencyResponse& response, size_t point, const OwnReading& own)
{
    for (size_t k = 0; k < own.orders.size(); ++k)
    {
        const auto& line = own.orders[k];
        const auto folded = gridValue (response.foldedDbc, k, point);
        if (std::isfinite (folded) && line.clear()
            && sweptVerdict (std::nan (""), folded, std::nan (""), line).isEmpty()
            && line.dbc >= own.thd.dbc + 10.0 * std::log10 (std::pow (10.0, 0.2 / 10.0) - 1.0))
            return true;
    }
    return false;
}

// The sweep's THD counts H2 to H9, the stepped sine's every order under Nyquist: each is held to
// the plain transform's sum of the same orders. Where one of its lines is rightly left out as
// aliased, so is the sweep's THD.
Row thdRow (const Device& device, double rate, const trelka::FrequencyResponse& response, size_t point,
            const trelka::SineAnalysis& sine, const OwnReading& own)
{
    const auto swept = response.thdDbc.empty() ? std::nan ("") : response.thdDbc[point];
    const auto sweptFloor = response.thdFloorDb.empty() ? std::nan ("") : response.thdFloorDb[point];
    Row row { device.bundle, rate, response.freq[point], 0 };
    row.swept = sweptText (swept, std::nan (""), sweptFloor);
    row.stepped = figure (sine.thdDb) + (sine.thdAliased ? " aliased" : "") + (sine.thdUnderFloor ? " under" : "")
        + " (all orders: own " + figure (own.thdAll.dbc) + ")";
    row.own = own.thd;
    if (device.moves)
    {
        if (std::isfinite (swept) && ! trelka::isFloatNoise (swept))
            row.verdict = "swept shows a THD of a motion";
        if (sine.thdAliased)
            row.verdict = joined (row.verdict, "stepped THD aliased on a motion");
        return row;
    }
    if (own.thd.clear())
        row.verdict = std::isfinite (swept)            ? offBy ("swept THD", swept, own.thd.dbc)
            : thdAliasedByALine (response, point, own) ? juce::String()
                                                       : juce::String ("swept THD missing");
    if (own.thdAll.clear())
        row.verdict = joined (row.verdict,
                              ! sine.thdAliased && ! sine.thdUnderFloor && ! sine.thdNoHarmonic
                                  ? offBy ("stepped THD", sine.thdDb, own.thdAll.dbc)
                                  : juce::String ("stepped THD missing"));
    return row;
}

// A motion makes nothing the sweep may read as a harmonic or as aliasing anywhere on its grid: one
// row for the whole grid (order -1), with where it did.
Row motionRow (const Device& device, double rate, const trelka::FrequencyResponse& response)
{
    Row row { device.bundle, rate, 0.0, -1 };
    row.own = { std::nan (""), std::nan ("") };
    int shown = 0, aliased = 0;
    double lowest = 0.0, highest = 0.0, loudest = trelka::noLevelDb;
    for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
        for (size_t i = 0; i < response.freq.size(); ++i)
        {
            const auto reading = response.harmonicDbc[k][i], folded = gridValue (response.foldedDbc, k, i);
            const auto isShown = std::isfinite (reading) && ! trelka::isFloatNoise (reading);
            if (! isShown && ! std::isfinite (folded))
                continue;
            lowest = shown + aliased == 0 ? response.freq[i] : std::min (lowest, response.freq[i]);
            shown += isShown ? 1 : 0;
            aliased += std::isfinite (folded) ? 1 : 0;
            highest = std::max (highest, response.freq[i]);
            loudest = std::max (loudest, isShown ? reading : folded);
        }
    row.swept = juce::String (shown) + " shown, " + juce::String (aliased) + " aliased";
    if (shown + aliased > 0)
        row.verdict = "swept shows " + juce::String (shown) + " harmonics and " + juce::String (aliased)
            + " aliased of a motion from " + figure (lowest) + " to " + figure (highest) + " Hz, up to "
            + figure (loudest) + " dBc";
    return row;
}

// Every row of one plug-in at one rate: the refined sweep read at the grid point nearest each
// frequency, the stepped sine and the plain transform at a whole number of periods beside it.
std::vector<Row> rowsFor (const Device& device, double rate)
{
    std::vector<Row> rows;
    Reference plugIn (juce::String ("vst3:") + device.bundle, rate);
    if (plugIn.processor == nullptr)
        return rows;
    const auto response = plugIn.measure (MeasurementKind::harmonics, levelDb).response;
    if (device.moves)
        rows.push_back (motionRow (device, rate, response));
    for (const auto wanted : frequencies)
    {
        const auto point = nearestGridPoint (response.freq, wanted);
        const auto own = ownReading (*plugIn.processor, rate, response.freq[point]);
        const auto sine = plugIn.measure (MeasurementKind::sineSpectrum, levelDb, true, own.hz).sine;
        for (int order = 2; order <= highestOrder; ++order)
            rows.push_back (harmonicRow (device, rate, response, point, sine, own, order));
        rows.push_back (thdRow (device, rate, response, point, sine, own));
    }
    return rows;
}

void print (const Row& row)
{
    const auto order = row.order < 0 ? juce::String ("grid")
        : row.order == 0             ? juce::String ("THD")
                                     : "H" + juce::String (row.order);
    std::printf ("%-30s %6.1f %9.2f %-4s | swept %-18s | stepped %-40s | own %8s floor %8s | %s\n",
                 row.device.toRawUTF8(), row.rate / 1000.0, row.hz, order.toRawUTF8(), row.swept.toRawUTF8(),
                 row.stepped.toRawUTF8(), figure (row.own.dbc).toRawUTF8(), figure (row.own.floorDbc).toRawUTF8(),
                 row.verdict.isEmpty() ? "ok" : row.verdict.toRawUTF8());
}

// A band split's crossovers are second-order pairs summed in phase: its linear response has a
// notch where the bands meet (2.5 kHz), among the fundamentals of its top octave. Taken against
// the fundamental there, its orders read loud, the folds foretold from them stood within 20 dB of
// lines they never reach, and the lines were left out as aliased. Its asymmetric curve's H9 of
// -126 dBc at 190 Hz (48 kHz) was left out under folds foretold under what the arithmetic makes.
// A delayed curve rings no longer than its harmonics' arrivals last: its H4 at 5 kHz (48 kHz) read
// 0.21 dB low with the folded H5 crossing its window 0.1 s from the arrival, and its H2 at 7.9-9.3
// kHz was left out as aliased by what crossed beside it. Each is read within 0.1 dB of a plain
// transform.
TEST (DistortionLines, LinesAreReadWhereNothingFoldsIntoThem)
{
    struct Line
    {
        double hz;
        int order;
    };
    struct Case
    {
        const char* bundle;
        double rate;
        std::vector<Line> lines;
    };
    const Case cases[] = { { "TrelkaTestBandSplit", 44100.0, { { 2658.0, 5 } } },
                           { "TrelkaTestBandSplit", 48000.0, { { 2752.0, 5 }, { 5249.0, 3 } } },
                           { "TrelkaTestBandSplitAsymmetric", 44100.0, { { 4168.0, 3 } } },
                           // -132 and -125 dBc.
                           { "TrelkaTestBandSplitAsymmetric", 48000.0, { { 60.0, 9 }, { 100.0, 9 }, { 190.0, 9 } } },
                           { "TrelkaTestDelayedAsymmetric", 48000.0, { { 5012.0, 4 }, { 9025.0, 2 } } },
                           { "TrelkaTestDelayedAsymmetric", 44100.0, { { 7950.0, 2 } } } };
    for (const auto& c : cases)
    {
        Reference plugIn (juce::String ("vst3:") + c.bundle, c.rate);
        ASSERT_NE (plugIn.processor, nullptr) << c.bundle;
        const auto response = plugIn.measure (MeasurementKind::harmonics, levelDb).response;
        for (const auto& line : c.lines)
        {
            const auto point = nearestGridPoint (response.freq, line.hz);
            const auto own = ownReading (*plugIn.processor, c.rate, response.freq[point]);
            const auto k = static_cast<size_t> (line.order - 2);
            SCOPED_TRACE (testing::Message() << c.bundle << " H" << line.order << " at " << response.freq[point] << " Hz, " << c.rate << " Hz");
            ASSERT_TRUE (own.orders[k].clear());
            EXPECT_NEAR (response.harmonicDbc[k][point], own.orders[k].dbc, 0.1)
                << "aliased " << response.foldedDbc[k][point] << ", under " << response.floorDbc[k][point];
        }
    }
}

// Every line a plug-in makes is read where a plain transform reads it 20 dB over its floor, within
// 0.2 dB, by the sweep and by the stepped sine alike; a reading is left out as aliased only where
// the folded content in its window stands within 20 dB of the line; a motion shows no harmonic and
// nothing aliased. It prints its whole table.
TEST (DistortionLines, SweptAndSteppedReadEveryLineAPlainTransformReads)
{
    std::printf ("device rate(kHz) Hz order | swept dBc | stepped dBc | own dBc, own floor dBc | verdict\n");
    for (const auto& device : devices)
        for (const auto rate : { 48000.0, 44100.0 })
            for (const auto& row : rowsFor (device, rate))
            {
                print (row);
                EXPECT_TRUE (row.verdict.isEmpty())
                    << row.device << " " << row.rate << " " << row.hz << " H" << row.order << ": " << row.verdict;
            }
}
} // namespace
