#include "editor/HarmonicsChart.h"

#include "editor/CurveConventions.h"
#include "editor/HarmonicGap.h"
#include "ui/NumberText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace trelka::plugin
{
namespace
{
constexpr int hammersteinView = 1;
// The highest harmonic drawn, and the highest fundamental of THD.
constexpr double highestHarmonicHz = 18000.0;
constexpr double highestThdHz = 6000.0;

// What the pointer says where a level curve has a gap: "float noise" where the reading nearest
// to x (along log frequency) lies under the float noise, which the curve leaves out.
std::function<juce::String (double)> floatNoiseGap (const std::vector<double>& freq, const std::vector<double>& levels)
{
    return [freq, levels] (double x)
    {
        const auto n = std::min (freq.size(), levels.size());
        if (n == 0 || ! (x > 0.0))
            return juce::String();
        auto i = static_cast<size_t> (std::lower_bound (freq.begin(), freq.begin() + static_cast<std::ptrdiff_t> (n), x) - freq.begin());
        if (i == n || (i > 0 && freq[i] > 0.0 && freq[i - 1] > 0.0 && std::log (x / freq[i - 1]) < std::log (freq[i] / x)))
            i = i == 0 ? 0 : i - 1;
        return trelka::isFloatNoise (levels[i]) ? juce::String ("float noise") : juce::String();
    };
}

ui::Curve levelCurve (const juce::String& name, const std::vector<double>& freq, const std::vector<double>& levels)
{
    ui::Curve curve;
    curve.name = name;
    curve.x = freq;
    curve.y = cleanLevels (levels);
    curve.gapText = floatNoiseGap (freq, levels);
    return curve;
}

void addHammersteinBranches (std::vector<ui::Curve>& curves, const trelka::FrequencyResponse& response)
{
    // Branch 0, the linear part, is the LINEAR tab's business.
    for (size_t k = 1; k < response.hammersteinDb.size(); ++k)
    {
        const auto order = juce::String (static_cast<int> (k) + 1);
        auto curve = levelCurve ("N" + order + "  BRANCH " + order, response.freq, response.hammersteinDb[k]);
        curve.clipFrequency (18000.0);
        curve.alpha = std::max (0.4f, 0.96f - 0.08f * static_cast<float> (k - 1));
        curve.width = 1.8f;
        curve.glow = k == 1;
        appendCurve (curves, std::move (curve));
    }
}

// What the pointer says where a harmonic's curve (row 0 for H2; -1 for THD) has a gap: why, at
// the grid point of the stretch around x that has no reading (the nearer first: a pointer beside
// a gap stands between a point with a reading and one without). `drawnToHz` is the chart's limit
// on k x f for a harmonic, on f for THD. It keeps its own copy of the rows it reads.
std::function<juce::String (double)> harmonicGapText (const trelka::FrequencyResponse& response, double sampleRate, int row,
                                                      double drawnToHz)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto rowOf = [row] (const std::vector<std::vector<double>>& rows)
    { return row >= 0 && (size_t) row < rows.size() ? rows[(size_t) row] : std::vector<double>(); };
    const auto thd = row < 0;
    // THD is left out where an order it counts was, for aliasing: the largest folded level of any.
    std::vector<double> folded = rowOf (response.foldedDbc);
    if (thd)
    {
        folded.assign (response.freq.size(), nan);
        for (const auto& orderRow : response.foldedDbc)
            for (size_t j = 0; j < std::min (folded.size(), orderRow.size()); ++j)
                if (std::isfinite (orderRow[j]) && ! (orderRow[j] <= folded[j]))
                    folded[j] = orderRow[j];
    }
    return [freq = response.freq, folded = std::move (folded), floor = thd ? response.thdFloorDb : rowOf (response.floorDbc),
            levels = thd ? response.thdDbc : rowOf (response.harmonicDbc), thd, order = thd ? 2 : row + 2,
            nyquistHz = 0.5 * sampleRate, drawnToHz, nan] (double x)
    {
        if (freq.empty() || ! (x > 0.0))
            return juce::String();
        const auto above = static_cast<size_t> (std::lower_bound (freq.begin(), freq.end(), x) - freq.begin());
        const auto below = above == 0 ? 0 : above - 1;
        const auto upper = std::min (above, freq.size() - 1);
        const auto nearer = x - freq[below] < freq[upper] - x ? below : upper;
        for (const auto j : { nearer, nearer == below ? upper : below })
        {
            const auto value = [j, nan] (const std::vector<double>& values) { return j < values.size() ? values[j] : nan; };
            HarmonicGapPoint point;
            point.thd = thd;
            point.lowestHz = order * freq[j];
            point.nyquistHz = nyquistHz;
            point.limitedHz = thd ? freq[j] : point.lowestHz;
            point.drawnToHz = drawnToHz;
            point.foldedDbc = value (folded);
            point.floorDb = value (floor);
            point.levelDb = value (levels);
            if (const auto why = harmonicGapReason (point); why.isNotEmpty())
                return why;
        }
        return juce::String();
    };
}

void addHarmonics (std::vector<ui::Curve>& curves, const trelka::FrequencyResponse& response, double sampleRate)
{
    for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
    {
        const auto order = static_cast<int> (k) + 2;
        auto curve = levelCurve ("H" + juce::String (order), response.freq, response.harmonicDbc[k]);
        // Each harmonic stops where it would pass 18 kHz.
        curve.gapText = harmonicGapText (response, sampleRate, static_cast<int> (k), highestHarmonicHz);
        curve.clipFrequency (highestHarmonicHz / order);
        curve.alpha = std::max (0.34f, 0.92f - 0.08f * static_cast<float> (k));
        curve.width = k < 2 ? 1.6f : 1.2f;
        curve.glow = k == 0;
        appendCurve (curves, std::move (curve));
    }
}

// A fixed range of 120 dB whose top is the next ten above the highest point plus 6 dB, at least
// -50 and at most 10; everything below it becomes a gap, and curves left without a point go.
ui::Chart::Axis fitLevels (std::vector<ui::Curve>& curves)
{
    const auto highest = highestPoint (curves, -60.0);
    const auto top = std::min (10.0, 10.0 * std::ceil ((highest + 6.0) / 10.0));
    const auto bottom = top - 120.0;

    for (auto& curve : curves)
    {
        const auto drawn = curve;
        auto cut = false;
        for (auto& y : curve.y)
            if (y < bottom)
            {
                y = std::numeric_limits<double>::quiet_NaN();
                cut = true;
            }
        // Where the reading lies under the range, the pointer says so rather than a bare "n/a".
        if (cut)
            curve.gapText = [drawn, bottom] (double x)
            {
                if (drawn.gapText)
                    if (auto why = drawn.gapText (x); why.isNotEmpty())
                        return why;
                return drawn.valueAt (x, true) < bottom ? "below " + ui::wholeText (bottom) + " dBc" : juce::String();
            };
    }
    curves.erase (std::remove_if (curves.begin(), curves.end(), [] (const ui::Curve& c) { return ! hasFinitePoint (c); }),
                  curves.end());
    return { 1, bottom, top, "dBc", 0 };
}
} // namespace

void addThdCurve (std::vector<ui::Curve>& curves, const Twin::Result& result, const juce::String& name, int style)
{
    if (! isUsable (&result) || result.response.harmonicDbc.empty())
        return;
    auto curve = levelCurve (name, result.response.freq, result.response.thdDbc);
    curve.gapText = harmonicGapText (result.response, result.sampleRate, -1, highestThdHz);
    curve.clipFrequency (highestThdHz);
    curve.width = 2.0f;
    if (style == ui::Curve::aStyle)
        curve.dashed = true;
    curve.setStyle (style);
    appendCurve (curves, std::move (curve));
}

CurvePlan planHarmonicsChart (const ChartInput& input)
{
    CurvePlan plan;
    plan.xAxis = ui::Chart::Axis { 0, 20.0, 20000.0, "Hz", 0 };
    plan.legendAtBottom = true;
    const bool hammerstein = input.hview == hammersteinView;

    for (const auto& source : gatherCurveSources (input, anyKind))
    {
        const auto& result = *source.result;
        const auto& name = result.pluginName;
        // Each THD says the orders it counts: a quick sweep's fewer than a refined one's.
        const auto thd = trelka::thdName (result.response);
        if (source.style == ui::Curve::heldStyle)
        {
            if (! hammerstein)
                addThdCurve (plan.curves, result, heldCurveName (input.held, result) + "  " + thd, source.style);
        }
        else if (source.style == ui::Curve::bStyle)
        {
            if (! hammerstein)
                addThdCurve (plan.curves, result, "B " + thd + "  " + name, source.style);
        }
        else if (! result.response.harmonicDbc.empty())
        {
            juce::StringArray notes;
            if (hammerstein)
            {
                addHammersteinBranches (plan.curves, result.response);
                notes.add (trelka::branchesAliasingNote (result.response));
                notes.add (trelka::branchesUnderFloorNote (result.response));
            }
            else
            {
                addHarmonics (plan.curves, result.response, result.sampleRate);
                addThdCurve (plan.curves, result, thd + "  " + name, source.style);
                notes.add (trelka::aliasingNote (result.response));
                notes.add (trelka::underFloorNote (result.response));
            }
            notes.removeEmptyStrings();
            plan.note = notes.joinIntoString ("  -  ");
        }
    }

    plan.yAxis = fitLevels (plan.curves);
    plan.range = CurvePlan::Range::fixed;
    if (const auto* a = input.resultA.get(); plan.curves.empty() && input.slotALoaded && isUsable (a))
    {
        const auto& response = a->response;
        if (hammerstein)
        {
            // Branch 0, the linear part, is drawn on LINEAR.
            plan.viewMessage = trelka::branchesFloatNoiseText (response);
            if (plan.viewMessage.isEmpty())
                plan.viewMessage = trelka::branchesUnderFloorNote (response);
        }
        else
        {
            // Readings under a floor are no float noise: the floor is said instead.
            plan.viewMessage = trelka::harmonicsFloatNoiseText (response);
            if (plan.viewMessage.isEmpty())
                plan.viewMessage = trelka::underFloorNote (response);
        }
    }
    return plan;
}
} // namespace trelka::plugin
