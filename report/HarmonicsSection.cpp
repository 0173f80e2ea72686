/*
 * Turns swept-sine responses into the harmonics part of the report: charts, a table of readings at
 * fixed frequencies, and JSON. writeHarmonics drives it: it queues the recordings of every level,
 * waits for the readings, then hands each level's A and optional B to the chart, row and JSON
 * builders. The THD chart and the table rows are gathered across the levels and written after the
 * last one. The builders take responses and return values without touching a device. They rely on
 * one indexing rule: harmonic lists start at order 2, Hammerstein lists at order 1.
 */
#include "report/HarmonicsSection.h"

#include "engine/FloatNoise.h"
#include "engine/ResponseReader.h"
#include "report/ChartAxes.h"
#include "report/ChartColours.h"
#include "report/ConsoleLog.h"
#include "report/ReportJson.h"
#include "report/ReportValues.h"
#include "report/ReportWriter.h"
#include "report/ResponseSection.h"

#include <cmath>
#include <limits>

namespace trelka::plugin
{
namespace
{
// Opaque near-white, for the THD curve that shares a chart with harmonics coloured by their order.
const auto thdColour = juce::Colour (0xffe8ecf1);

// The outer array keeps the order of the curves, so a reader of the JSON finds an order by its
// position: in "harmonicDbc" H2 is entry 0, in "hammersteinDb" the linear branch is.
juce::var curvesToJson (const std::vector<std::vector<double>>& curves)
{
    juce::Array<juce::var> array;
    for (const auto& curve : curves)
        array.add (toJsonArray (curve));
    return array;
}

// The curves from `first` on without their float noise; those before it (the linear branch) whole.
std::vector<std::vector<double>> distortionCurves (std::vector<std::vector<double>> curves, size_t first = 0)
{
    // The list came in by value, so each curve can be moved out and put back without touching the
    // caller's response. With `first` = 1, entry 0 passes through unchanged; with `first` past the
    // end nothing happens.
    for (auto k = first; k < curves.size(); ++k)
        curves[k] = trelka::withoutFloatNoise (std::move (curves[k]));
    return curves;
}

// A chart's note for a slot whose every reading is the float noise, as the screen says it.
void addFloatNoiseNote (PlotSpec& chart, const juce::String& label, const juce::String& text)
{
    // An empty text means that there is nothing to say for this slot, and then the label alone
    // must not become a note.
    if (text.isNotEmpty())
        chart.notes.push_back (label + text);
}

// Whether aliasing left a reading of order `order` out near f (a THD reading for order 0: any
// order's).
bool leftOutAt (const trelka::FrequencyResponse& response, int order, double f)
{
    // Entry k belongs to order k + 2, so order 3 looks only at entry 1, while order 0 tries each
    // entry until one fits. A finite value in the folded curve near f is what marks a reading as
    // left out there.
    for (size_t k = 0; k < response.foldedDbc.size(); ++k)
        if ((order == 0 || static_cast<int> (k) + 2 == order)
            && std::isfinite (interpolateLogFrequency (response.freq, response.foldedDbc[k], f)))
            return true;
    return false;
}

// A table cell of a harmonic (order 0: THD) at f: its level, "aliased" where aliasing left it
// out, "under X" where it lies under the analysis' floor, or "float noise" under the float noise.
juce::String harmonicCell (const trelka::FrequencyResponse& response, const std::vector<double>& curve, int order, double f)
{
    const auto value = interpolateLogFrequency (response.freq, curve, f);
    // Order 0 has to be caught before the subtraction: order - 2 would turn negative and wrap to a
    // huge index as size_t. H2 reads floor curve 0, H4 curve 2.
    const auto& floor = order == 0 ? response.thdFloorDb : curveAt (response.floorDbc, static_cast<size_t> (order - 2));
    // The floor matters only where the level itself is missing. With a finite level it stays NaN,
    // and the test below also skips the aliasing search, so a measured value goes to the text on
    // its own.
    const auto floorDb = std::isfinite (value) ? std::numeric_limits<double>::quiet_NaN() : interpolateLogFrequency (response.freq, floor, f);
    return distortionReadingText (value, ! std::isfinite (value) && leftOutAt (response, order, f), floorDb, 1);
}
} // namespace

// The folded and floor curves go out as they are; only the harmonics, the THD and the Hammerstein
// branches from order 2 on lose their float noise. The linear branch at entry 0 is a level of the
// signal and not distortion, hence the 1 passed for it.
juce::var harmonicsToJson (const trelka::FrequencyResponse& response)
{
    return makeJsonObject ({
        { "freq", toJsonArray (response.freq) },
        { "harmonicDbc", curvesToJson (distortionCurves (response.harmonicDbc)) },
        { "foldedDbc", curvesToJson (response.foldedDbc) },
        { "floorDbc", curvesToJson (response.floorDbc) },
        { "thdDbc", toJsonArray (trelka::withoutFloatNoise (response.thdDbc)) },
        { "thdFloorDb", toJsonArray (response.thdFloorDb) },
        { "hammersteinDb", curvesToJson (distortionCurves (response.hammersteinDb, 1)) },
        { "sweepSeconds", response.sweepSeconds },
        { "note", response.note },
        { "floatNoiseDb", trelka::floatNoiseDb },
    });
}

// A's highest order sets both loops, so orders that B has beyond A's get no curve, and orders that
// B lacks are left out of B's dashed set.
std::vector<SectionChart> harmonicsLevelCharts (double levelDb, const trelka::FrequencyResponse& a,
                                                const trelka::FrequencyResponse* b, const juce::String& subtitle)
{
    const auto level = plainNumber (levelDb);
    // Goes into the chart names below, which must differ from level to level; the plain form above
    // is for the titles.
    const auto suffix = signedNumberText (levelDb);

    auto harmonics = makeFrequencyPlot ("Harmonics at " + level + " dBFS", subtitle + (b != nullptr ? "   |   B dashed" : ""),
                                        "Level (dB re fundamental)");
    setDistortionRange (harmonics, 5.0);
    for (int order = 2; order <= a.harmonics; ++order)
    {
        const auto index = static_cast<size_t> (order - 2);
        harmonics.addSeries ("H" + juce::String (order), a.freq, trelka::withoutFloatNoise (curveAt (a.harmonicDbc, index)),
                             orderColour (order), false, 2.2f);
        // B is checked against its own list, as it may hold fewer orders than A. Its series has no
        // name, because the colour already ties it to A's named curve of the same order.
        if (b != nullptr && index < b->harmonicDbc.size())
            harmonics.addSeries ({}, b->freq, trelka::withoutFloatNoise (b->harmonicDbc[index]), orderColour (order), true, 1.8f);
    }
    harmonics.addSeries (trelka::thdName (a), a.freq, trelka::withoutFloatNoise (a.thdDbc), thdColour, false, 1.4f);
    harmonics.notes.push_back ("x axis: fundamental frequency");
    // A and B go through the same steps as labelled pointers; b may be null and is then skipped
    // before it is dereferenced.
    for (const auto& [label, response] : { std::pair { "A: ", &a }, std::pair { "B: ", b } })
    {
        if (response == nullptr)
            continue;
        for (const auto& said : { trelka::aliasingNote (*response), trelka::underFloorNote (*response) })
            if (said.isNotEmpty())
                harmonics.notes.push_back (label + said);
        addFloatNoiseNote (harmonics, label, trelka::harmonicsFloatNoiseText (*response));
    }

    auto hammerstein = makeFrequencyPlot ("Hammerstein branches at " + level + " dBFS", subtitle, "Branch level (dB)");
    setDistortionRange (hammerstein, 12.0);
    for (int order = 1; order <= a.harmonics; ++order)
    {
        // This list starts with the linear branch, so order 2 sits at index 1 here but at index 0
        // among the harmonics above.
        const auto index = static_cast<size_t> (order - 1);
        // Order 1 is the linear branch and keeps all its readings; the float noise is removed from
        // the higher orders only, as in the JSON.
        const auto branch = [order] (const std::vector<double>& levels)
        { return order == 1 ? levels : trelka::withoutFloatNoise (levels); };
        hammerstein.addSeries ("order " + juce::String (order), a.freq, branch (curveAt (a.hammersteinDb, index)), orderColour (order),
                               false, 2.2f);
        if (b != nullptr && index < b->hammersteinDb.size())
            hammerstein.addSeries ({}, b->freq, branch (b->hammersteinDb[index]), orderColour (order), true, 1.8f);
    }
    hammerstein.notes.push_back ("x axis: output frequency");
    for (const auto& [label, response] : { std::pair { "A: ", &a }, std::pair { "B: ", b } })
    {
        if (response == nullptr)
            continue;
        addFloatNoiseNote (hammerstein, label, trelka::branchesFloatNoiseText (*response));
        for (const auto& said : { trelka::branchesAliasingNote (*response), trelka::branchesUnderFloorNote (*response) })
            if (said.isNotEmpty())
                hammerstein.notes.push_back (label + said);
    }

    return {
        { harmonics, "harmonics_" + suffix, "Harmonic levels at " + level + " dBFS (x = fundamental)" },
        { hammerstein, "hammerstein_" + suffix, "Generalized Hammerstein branches at " + level + " dBFS (x = output frequency)" },
    };
}

PlotSpec harmonicsThdPlot (const juce::String& subtitle, int highestOrder)
{
    auto spec = makeFrequencyPlot (trelka::thdName (highestOrder) + " against frequency (swept sine)", subtitle,
                                   "THD (dB re fundamental)");
    setDistortionRange (spec, 5.0);
    return spec;
}

void addHarmonicsThdLevel (PlotSpec& chart, int position, double levelDb, const trelka::FrequencyResponse& a,
                           const trelka::FrequencyResponse* b)
{
    // A and B of one level share a colour and differ by the dash. Positions 0, 1 and 2 take series
    // colours 0, 2 and 4, so the position must be the level's place in the list for the levels to
    // be told apart.
    const auto colour = seriesColour (2 * position);
    const auto level = plainNumber (levelDb) + " dBFS";
    chart.addSeries ("A " + level, a.freq, trelka::withoutFloatNoise (a.thdDbc), colour, false, 2.2f);
    if (b != nullptr)
        chart.addSeries ("B " + level, b->freq, trelka::withoutFloatNoise (b->thdDbc), colour, true, 1.8f);
    for (const auto& [label, response] : { std::pair { "A ", &a }, std::pair { "B ", b } })
        if (response != nullptr)
            addFloatNoiseNote (chart, label + level + ": ", trelka::floatNoiseText ("THD", { response->thdDbc }, "dB", "frequency"));
}

juce::StringArray harmonicsTableHeader (int highestOrder, bool withB)
{
    juce::StringArray header { "dBFS", "Hz" };
    // With a highest order of 9 the columns stop at H4, with 3 at H3. harmonicsTableRows must give
    // its cells in this same order.
    for (int order = 2; order <= juce::jmin (highestOrder, 4); ++order)
        header.add ("A H" + juce::String (order));
    const auto thd = trelka::thdName (highestOrder);
    header.add ("A " + thd);
    if (withB)
        header.add ("B " + thd);
    return header;
}

std::vector<juce::StringArray> harmonicsTableRows (double levelDb, const trelka::FrequencyResponse& a,
                                                   const trelka::FrequencyResponse* b)
{
    std::vector<juce::StringArray> rows;
    for (const auto f : harmonicsTableFrequencies)
    {
        juce::StringArray row { plainNumber (levelDb), tickLabel (f) };
        // The count comes from A's response, while the header's comes from the order asked for.
        // The columns line up as long as both give the same number after the cap of 4.
        for (int order = 2; order <= juce::jmin (a.harmonics, 4); ++order)
            row.add (harmonicCell (a, curveAt (a.harmonicDbc, static_cast<size_t> (order - 2)), order, f));
        // Order 0 selects the THD floor and lets aliasing of any order mark the cell.
        row.add (harmonicCell (a, a.thdDbc, 0, f));
        if (b != nullptr)
            row.add (harmonicCell (*b, b->thdDbc, 0, f));
        rows.push_back (row);
    }
    return rows;
}

void ReportWriter::writeHarmonics (trelka::Device& deviceA, trelka::Device* deviceB, const std::vector<double>& levelsDb,
                                   int highestOrder, double sweepSeconds)
{
    section ("Harmonics against frequency");
    // The explanation is for the HTML page alone; without a page the section still measures and
    // writes its charts, table and JSON.
    if (page != nullptr)
        page->paragraph ("Exponential swept sine, synchronized (Novak): each harmonic order separated in time, read as a level "
                         "relative to the fundamental for a sine at that frequency (dBc). The Hammerstein view gives the branch "
                         "of each order at the output frequency.");

    const auto common = subtitle (deviceA, deviceB);
    auto thdChart = harmonicsThdPlot (common, highestOrder);
    std::vector<juce::StringArray> rows;
    juce::Array<juce::var> levels;

    // Every sweep played first, A's and B's at each level in turn, each read while the next plays.
    trelka::ResponseReader reader (deviceA.job);
    for (const auto levelDb : levelsDb)
    {
        const auto sweep = reportSweep (levelDb, sweepSeconds, highestOrder);
        reader.read (trelka::recordFrequencyResponse (deviceA, sweep, channel));
        if (deviceB != nullptr)
            reader.read (trelka::recordFrequencyResponse (*deviceB, sweep, channel));
    }
    // The results are used in the order the recordings were handed in: A then B for each level, or
    // A alone. This loop and the next must therefore stay in step.
    const auto responses = reader.results();

    // `next` runs over the responses and `position` over the levels. With B, position 2 reads
    // responses 4 and 5; without B it reads response 2.
    for (size_t position = 0, next = 0; position < levelsDb.size(); ++position)
    {
        const auto levelDb = levelsDb[position];
        const auto& a = responses[next++];
        const auto* resultB = deviceB != nullptr ? &responses[next++] : nullptr;

        for (const auto& chart : harmonicsLevelCharts (levelDb, a, resultB, common))
            lineChart (chart);
        addHarmonicsThdLevel (thdChart, static_cast<int> (position), levelDb, a, resultB);
        for (auto& row : harmonicsTableRows (levelDb, a, resultB))
            rows.push_back (std::move (row));
        levels.add (makeJsonObject ({ { "levelDb", levelDb },
                                      { "A", harmonicsToJson (a) },
                                      { "B", resultB != nullptr ? harmonicsToJson (*resultB) : juce::var() } }));
        if (a.note.isNotEmpty())
            logLine ("  note: " + a.note);
    }

    // Drawn only now, because each pass of the loop above added its level's curves to this chart.
    lineChart (thdChart, "harmonics_thd", "THD against frequency, all levels");
    table (harmonicsTableHeader (highestOrder, deviceB != nullptr), rows);
    json->setProperty ("harmonics", levels);
}
} // namespace trelka::plugin
