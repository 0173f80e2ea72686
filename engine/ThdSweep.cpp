/*
 * Measures distortion point by point, one sine per frequency or level, and gathers the results in
 * parallel columns. Both measuring loops build their settings with pointSettings, run measureSine
 * and hand the analysis to addThdPoint, which appends one entry to each column. An index therefore
 * means the same point everywhere, and NaN marks a value that could not be read.
 */
#include "engine/ThdSweep.h"

#include "engine/PowerOfTwo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka
{
namespace
{
// How far a point against frequency may move to read its harmonics clear of the products it does
// not read, a share of its frequency: a few hertz, never a step of the chart.
constexpr double pointMayMove = 0.005;

// One point's sine: a shorter settle than a lone analysis, and blocks of about 1.3 s below 200 Hz,
// 0.65 s above, so that low fundamentals still span enough bins.
SineSettings pointSettings (double freqHz, double levelDb, double sampleRate)
{
    SineSettings settings;
    settings.freqHz = freqHz;
    settings.levelDb = levelDb;
    settings.settleSeconds = 0.25;
    settings.maxHarmonic = 400;
    settings.kaiserBeta = 20.0;

    // At 48 kHz this asks for at least 62400 samples below 200 Hz and 31200 from there on.
    settings.fftSize = powerOfTwoAtLeast (static_cast<int> (sampleRate * (freqHz < 200.0 ? 1.3 : 0.65)));
    return settings;
}
} // namespace

ThdSweep measureThdAgainstFrequency (Device& device, const std::vector<double>& frequencies, double levelDb, int channel)
{
    const auto fs = device.sampleRate();
    ThdSweep sweep;
    for (auto entry : frequencies)
    {
        const auto f = entry * 1.00213;
        // The limit applies to the shifted frequency: at 48 kHz it is 21600 Hz, so an entry of
        // 21600 becomes about 21646 and is dropped. The sweep can thus hold fewer points than the
        // list, and its indices need not match the list's.
        if (f >= 0.45 * fs)
            continue;
        auto settings = pointSettings (f, levelDb, fs);
        settings.mayMoveShare = pointMayMove;
        const auto analysis = measureSine (device, settings, channel);
        // The x comes from the analysis, not from f, because mayMoveShare lets the measurement
        // shift the sine.
        addThdPoint (sweep, analysis.freqHz, analysis);
    }
    return sweep;
}

ThdSweep measureThdAgainstLevel (Device& device, double freqHz, const std::vector<double>& levelsDb, int channel)
{
    const auto fs = device.sampleRate();
    ThdSweep sweep;
    for (auto level : levelsDb)
        addThdPoint (sweep, level, measureSine (device, pointSettings (freqHz, level, fs), channel));
    return sweep;
}

void addThdPoint (ThdSweep& sweep, double x, const SineAnalysis& analysis)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    sweep.x.push_back (x);
    // Any one of the three flags blanks the THD. Under the floor, the same thdDb goes to
    // thdFloorDb instead, as an upper limit rather than a reading.
    const auto thdRead = ! analysis.thdAliased && ! analysis.thdUnderFloor && ! analysis.thdNoHarmonic;
    sweep.thdDb.push_back (thdRead ? analysis.thdDb : nan);
    sweep.thdAliased.push_back (analysis.thdAliased);
    sweep.thdFloorDb.push_back (analysis.thdUnderFloor ? analysis.thdDb : nan);
    sweep.thdNoHarmonic.push_back (analysis.thdNoHarmonic);
    sweep.gainDb.push_back (analysis.gainDb);
    sweep.worstSpurDb.push_back (analysis.worstSpurDb);
    sweep.noiseDb.push_back (analysis.noiseDb);

    if (sweep.harmonicDbc.empty())
    {
        sweep.harmonicDbc.resize (4);
        sweep.foldedDbc.resize (4);
        sweep.floorDbc.resize (4);
    }

    for (int order = 2; order <= 5; ++order)
    {
        // An order missing from the analysis leaves all three at NaN, and they are still pushed,
        // so that the rows stay as long as x.
        auto value = nan, folded = nan, floor = nan;
        for (const auto& h : analysis.harmonics)
            if (h.order == order)
            {
                value = h.aliased || h.underFloor ? nan : h.relativeDb;
                folded = h.aliased ? h.relativeDb : nan;
                floor = h.underFloor ? h.floorDb : nan;
            }
        sweep.harmonicDbc[(size_t) (order - 2)].push_back (value);
        sweep.foldedDbc[(size_t) (order - 2)].push_back (folded);
        sweep.floorDbc[(size_t) (order - 2)].push_back (floor);
    }
}

double firstWithoutHarmonic (const ThdSweep& sweep)
{
    auto lowest = std::numeric_limits<double>::quiet_NaN();
    // The negated comparison is true while lowest is NaN, so the first flagged point is taken; a
    // plain x < lowest would never accept one. Points may come in any order: 12000 and then 11000
    // gives 11000.
    for (size_t i = 0; i < std::min (sweep.x.size(), sweep.thdNoHarmonic.size()); ++i)
        if (sweep.thdNoHarmonic[i] && ! (sweep.x[i] >= lowest))
            lowest = sweep.x[i];
    return lowest;
}

std::vector<double> thirdOctaveFrequencies (double lowHz, double highHz)
{
    static constexpr double nominal[] = { 10, 12.5, 16, 20, 25, 31.5, 40, 50, 63, 80, 100, 125,
                                          160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600, 2000,
                                          2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000 };
    std::vector<double> result;
    // The margin lets a bound that is slightly off keep its nominal value: a lowHz of 12.51 still
    // admits 12.5, as 12.51 * 0.999 is about 12.497.
    for (auto f : nominal)
        if (f >= lowHz * 0.999 && f <= highHz * 1.001)
            result.push_back (f);
    return result;
}
} // namespace trelka
