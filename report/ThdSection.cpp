/*
 * Turns stepped-sine THD sweeps of one or two devices into the report's charts, table and JSON.
 * ReportWriter::writeThd drives it: it measures each device against frequency and then against
 * level, and passes each result through reportedSweep, so that points without output are already
 * marked when the chart, table and JSON builders read them. Those builders take A by reference and
 * B as a pointer that is null when there is no second device. They look points up by index, so A
 * and B have to be measured over the same list of frequencies or levels.
 */
#include "report/ThdSection.h"

#include "engine/FloatNoise.h"
#include "engine/FrequencyResponse.h"
#include "engine/Levels.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace trelka::plugin
{
namespace
{
// A and B share these colours by quantity, so addDistortionSeries tells the devices apart by
// series name, line width and the flag after the colour.
const auto thdColour = juce::Colour (0xffe8ecf1);
const auto secondColour = juce::Colour (0xffff8a3d);
const auto thirdColour = juce::Colour (0xffffd23f);
const auto spurColour = juce::Colour (0xffff5d73);

// One harmonic row of a sweep (0 for H2), empty when the sweep has none.
const std::vector<double>& harmonicRow (const trelka::ThdSweep& sweep, size_t row)
{
    return curveAt (sweep.harmonicDbc, row);
}

// Whether a sweep's harmonic row (0 for H2) or its THD is left out at point i for aliasing.
bool aliasedAt (const trelka::ThdSweep& sweep, size_t row, size_t i)
{
    // There is no separate flag for harmonics: a finite value in foldedDbc is itself the mark, and
    // NaN or infinity there means the reading was not left out.
    return std::isfinite (valueAt (curveAt (sweep.foldedDbc, row), i));
}

bool thdAliasedAt (const trelka::ThdSweep& sweep, size_t i)
{
    // A sweep whose flag list is shorter than its points counts as not aliased from there on.
    return i < sweep.thdAliased.size() && sweep.thdAliased[i];
}

// A harmonic row's reading (0 for H2) at point i as a table writes it.
juce::String harmonicReading (const trelka::ThdSweep& sweep, size_t row, size_t i)
{
    // The same row number indexes harmonicDbc, foldedDbc and floorDbc, so the three must keep
    // their harmonics in the same order.
    return distortionReadingText (valueAt (harmonicRow (sweep, row), i), aliasedAt (sweep, row, i),
                                  valueAt (curveAt (sweep.floorDbc, row), i), 1);
}

// The THD at point i as a table writes it.
juce::String thdReading (const trelka::ThdSweep& sweep, size_t i)
{
    // Asked first, so that a point without any harmonic to measure gets its own text whatever its
    // THD, aliasing flag or floor hold.
    if (i < sweep.thdNoHarmonic.size() && sweep.thdNoHarmonic[i])
        return noHarmonicText;
    return distortionReadingText (valueAt (sweep.thdDb, i), thdAliasedAt (sweep, i), valueAt (sweep.thdFloorDb, i), 1);
}

// THD, H2 and H3 of A (and the worst non-harmonic line when asked) and of B, without their
// float noise; a slot whose THD is float noise at every point says so, as the screen does.
void addDistortionSeries (PlotSpec& spec, const trelka::ThdSweep& a, const trelka::ThdSweep* b, bool withWorstLine,
                          const juce::String& every)
{
    using trelka::withoutFloatNoise;
    spec.addSeries ("A THD", a.x, withoutFloatNoise (a.thdDb), thdColour, false, 2.4f, true);
    spec.addSeries ("A H2", a.x, withoutFloatNoise (harmonicRow (a, 0)), secondColour, false, 1.8f, true);
    spec.addSeries ("A H3", a.x, withoutFloatNoise (harmonicRow (a, 1)), thirdColour, false, 1.8f, true);
    if (withWorstLine)
        spec.addSeries ("A worst non-harmonic", a.x, a.worstSpurDb, spurColour, false, 1.4f, true);
    if (b != nullptr)
    {
        spec.addSeries ("B THD", b->x, withoutFloatNoise (b->thdDb), thdColour, true, 2.0f, true);
        spec.addSeries ("B H2", b->x, withoutFloatNoise (harmonicRow (*b, 0)), secondColour, true, 1.6f, false);
        spec.addSeries ("B H3", b->x, withoutFloatNoise (harmonicRow (*b, 1)), thirdColour, true, 1.6f, false);
    }
    // Both devices get the same notes under their own prefix; B's pointer may be null here and is
    // skipped below.
    for (const auto& [label, sweep] : { std::pair { "A: ", &a }, std::pair { "B: ", b } })
    {
        if (sweep == nullptr)
            continue;
        if (const auto text = trelka::floatNoiseText ("THD", { sweep->thdDb }, "dB", every); text.isNotEmpty())
            spec.notes.push_back (label + text);
        // One finite THD floor is enough to mention THD in the note; the points reportedSweep set
        // to NaN do not count.
        const auto thdUnder = std::any_of (sweep->thdFloorDb.begin(), sweep->thdFloorDb.end(), [] (double db) { return std::isfinite (db); });
        if (const auto readings = trelka::aliasedReadings (sweep->floorDbc, thdUnder); readings.isNotEmpty())
            spec.notes.push_back (label + readings + " under the analysis' floor where the curves have gaps");
        // `every` also picks the wording here: against level, x is a level and cannot be given in
        // Hz, so only the plain text is written. The comparison is with exactly "level", the word
        // thdLevelCharts passes.
        if (const auto from = trelka::firstWithoutHarmonic (*sweep); std::isfinite (from))
            spec.notes.push_back (label + (every == "level" ? juce::String (noHarmonicText)
                                                              : juce::String (noHarmonicText) + " from " + tickLabel (from) + "Hz")
                                  + ", so no THD");
    }
}
} // namespace

std::vector<double> thdLevels()
{
    std::vector<double> levels;
    // Stepping in whole numbers hits 0 exactly, which gives 25 levels: -48, -46 and so on up to 0.
    for (int level = -48; level <= 0; level += 2)
        levels.push_back (level);
    return levels;
}

std::vector<double> thdFrequencies (double sampleRate)
{
    // At 44100 Hz the limit is 0.45 * 44100 = 19845 Hz; at 48000 Hz it would be 21600, so 20000
    // applies.
    return trelka::thirdOctaveFrequencies (20.0, juce::jmin (0.45 * sampleRate, 20000.0));
}

trelka::ThdSweep reportedSweep (trelka::ThdSweep sweep, const std::vector<double>& inputsDb)
{
    // Worked out before the loop, which overwrites sweep.gainDb. These gains only decide which
    // points had no output; the other points keep the gain they were measured with.
    const auto gains = gainsOfOutputsDb (sweep.gainDb, inputsDb);
    for (size_t i = 0; i < gains.size(); ++i)
    {
        if (! trelka::isNoLevel (gains[i]))
            continue;
        // The lists may differ in length, so each is checked against its own size before the
        // write. foldedDbc, thdAliased and thdNoHarmonic stay as measured.
        for (auto* values : { &sweep.gainDb, &sweep.worstSpurDb, &sweep.noiseDb })
            if (i < values->size())
                (*values)[i] = trelka::noLevelDb;
        // No harmonic relative to no fundamental: not measured, not the float noise.
        for (auto* values : { &sweep.thdDb, &sweep.thdFloorDb })
            if (i < values->size())
                (*values)[i] = std::numeric_limits<double>::quiet_NaN();
        // The floors go together with the harmonics: a finite floor left behind would still
        // describe a reading at a point that has none.
        for (auto* rows : { &sweep.harmonicDbc, &sweep.floorDbc })
            for (auto& row : *rows)
                if (i < row.size())
                    row[i] = std::numeric_limits<double>::quiet_NaN();
    }
    return sweep;
}

juce::var thdSweepToJson (const trelka::ThdSweep& sweep)
{
    juce::Array<juce::var> harmonics, folded, floors;
    // The count is fixed rather than taken from the sweep, so position 0 is H2 and position 3 is
    // H5 in each of the three lists, even where a row is empty.
    for (size_t row = 0; row < 4; ++row)
    {
        harmonics.add (toJsonArray (trelka::withoutFloatNoise (harmonicRow (sweep, row))));
        folded.add (toJsonArray (curveAt (sweep.foldedDbc, row)));
        floors.add (toJsonArray (curveAt (sweep.floorDbc, row)));
    }
    juce::Array<juce::var> noHarmonic;
    // The cast makes each entry a JSON true or false, whatever type the sweep stores its flags in.
    for (const auto none : sweep.thdNoHarmonic)
        noHarmonic.add (static_cast<bool> (none));
    // Some keys differ from the fields they carry: thdNoHarmonic becomes "noHarmonicUnderNyquist",
    // worstSpurDb "worstSpurDbc" and noiseDb "nonHarmonicDbc". A rename on either side has to keep
    // this mapping.
    return makeJsonObject ({
        { "x", toJsonArray (sweep.x) },
        { "thdDb", toJsonArray (trelka::withoutFloatNoise (sweep.thdDb)) },
        { "thdFloorDb", toJsonArray (sweep.thdFloorDb) },
        { "noHarmonicUnderNyquist", noHarmonic },
        { "gainDb", toJsonArray (sweep.gainDb) },
        { "harmonicDbc", harmonics },
        { "foldedDbc", folded },
        { "floorDbc", floors },
        { "worstSpurDbc", toJsonArray (sweep.worstSpurDb) },
        { "nonHarmonicDbc", toJsonArray (sweep.noiseDb) },
        { "floatNoiseDb", trelka::floatNoiseDb },
    });
}

SectionChart thdFrequencyChart (double levelDb, const trelka::ThdSweep& a, const trelka::ThdSweep* b, const juce::String& subtitle)
{
    auto spec = makeFrequencyPlot ("THD against frequency at " + plainNumber (levelDb) + " dBFS (stepped sines)", subtitle,
                                   "dB re fundamental");
    setDistortionRange (spec, 5.0);
    addDistortionSeries (spec, a, b, true, "frequency");
    return { spec, "thd_vs_frequency", "THD, H2, H3 and the worst non-harmonic line against frequency" };
}

std::vector<SectionChart> thdLevelCharts (double freqHz, const std::vector<double>& levels, const trelka::ThdSweep& a,
                                          const trelka::ThdSweep* b, const juce::String& subtitle)
{
    PlotSpec distortion;
    distortion.title = "THD against level at " + tickLabel (freqHz) + "Hz";
    distortion.subtitle = subtitle;
    distortion.logX = false;
    // The first and last level become the axis ends, so `levels` has to be in ascending order; an
    // empty list falls back to the span of thdLevels.
    distortion.xMin = levels.empty() ? -48.0 : levels.front();
    distortion.xMax = levels.empty() ? 0.0 : levels.back();
    distortion.xLabel = "Input level (dBFS peak)";
    distortion.yLabel = "dB re fundamental";
    setDistortionRange (distortion, 5.0);

    // Copied while the spec holds only titles, axes and range. Taken after addDistortionSeries,
    // the gain chart would also carry the THD curves and their notes.
    auto gain = distortion;
    gain.title = "Gain against level at " + tickLabel (freqHz) + "Hz";
    gain.yLabel = "Gain (dB)";
    // Gain needs a vertical range of its own in place of the distortion one that came with the
    // copy.
    gain.autoYPad = 1.0;
    gain.autoYMinSpan = 3.0;
    gain.autoYFloor = -60.0;
    gain.autoYCeiling = 40.0;
    gain.addSeries ("A", a.x, a.gainDb, seriesColour (0), false, 2.4f, true);
    if (b != nullptr)
        gain.addSeries ("B", b->x, b->gainDb, seriesColour (1), false, 2.0f, true);

    addDistortionSeries (distortion, a, b, false, "level");
    return {
        { distortion, "thd_vs_level", "THD, H2 and H3 against input level" },
        { gain, "gain_vs_level", "Gain of the fundamental against input level" },
    };
}

SectionTable thdLevelTable (const trelka::ThdSweep& a, const trelka::ThdSweep* b)
{
    SectionTable table { { "dBFS", "A gain", "A H2", "A H3", "A THD" }, {} };
    if (b != nullptr)
        table.header.addArray ({ "B gain", "B THD" });
    // With the 25 levels of thdLevels this takes indices 0, 3 and so on to 24, so nine rows from
    // -48 to 0 in steps of 6 dB.
    for (size_t i = 0; i < a.x.size(); i += 3)
    {
        juce::StringArray row { plainNumber (a.x[i]),
                                numberText (valueAt (a.gainDb, i), 2),
                                harmonicReading (a, 0, i),
                                harmonicReading (a, 1, i),
                                thdReading (a, i) };
        // B's point is found by index and not by comparing levels, so its cells belong to the
        // level in the first column only when both sweeps ran over the same list.
        if (b != nullptr && i < b->x.size())
            row.addArray ({ numberText (valueAt (b->gainDb, i), 2), thdReading (*b, i) });
        table.rows.push_back (row);
    }
    return table;
}

void ReportWriter::writeThd (trelka::Device& deviceA, trelka::Device* deviceB, double levelDb, double freqHz)
{
    section ("THD, stepped sines");
    const auto common = subtitle (deviceA, deviceB);

    // The list follows A's rate and serves B as well, which keeps the points of both curves at the
    // same frequencies.
    const auto frequencies = thdFrequencies (deviceA.sampleRate());
    // The sine has one level throughout this sweep, so a single input level stands for each point.
    const auto againstFrequencyA = reportedSweep (trelka::measureThdAgainstFrequency (deviceA, frequencies, levelDb, channel), { levelDb });
    std::optional<trelka::ThdSweep> againstFrequencyB;
    if (deviceB != nullptr)
        againstFrequencyB = reportedSweep (trelka::measureThdAgainstFrequency (*deviceB, frequencies, levelDb, channel), { levelDb });
    // Points into the optional above, which must outlive both the chart and the JSON written at
    // the end.
    const auto* frequencyB = againstFrequencyB ? &*againstFrequencyB : nullptr;
    lineChart (thdFrequencyChart (levelDb, againstFrequencyA, frequencyB, common));

    const auto levels = thdLevels();
    // Each point's input level is its x.
    const auto againstLevel = [&] (trelka::Device& device)
    {
        auto sweep = trelka::measureThdAgainstLevel (device, freqHz, levels, channel);
        // A copy, because the sweep is moved into reportedSweep on the next line and a reference
        // to its x would then refer to a vector that has been moved from.
        const auto inputs = sweep.x;
        return reportedSweep (std::move (sweep), inputs);
    };
    const auto againstLevelA = againstLevel (deviceA);
    std::optional<trelka::ThdSweep> againstLevelB;
    if (deviceB != nullptr)
        againstLevelB = againstLevel (*deviceB);
    const auto* levelB = againstLevelB ? &*againstLevelB : nullptr;
    for (const auto& chart : thdLevelCharts (freqHz, levels, againstLevelA, levelB, common))
        lineChart (chart);

    table (thdLevelTable (againstLevelA, levelB));

    // "B" is present even without a second device; an empty var is written as null.
    const auto pair = [] (const trelka::ThdSweep& a, const trelka::ThdSweep* b)
    {
        return makeJsonObject ({ { "A", thdSweepToJson (a) }, { "B", b != nullptr ? thdSweepToJson (*b) : juce::var() } });
    };
    // The JSON takes the same reported sweeps as the charts and the table, so a point without
    // output is marked alike in each.
    json->setProperty ("thd", makeJsonObject ({ { "vsFrequency", pair (againstFrequencyA, frequencyB) },
                                                { "vsLevel", pair (againstLevelA, levelB) } }));
}
} // namespace trelka::plugin
