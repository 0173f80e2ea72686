#include "editor/HarmonicsChart.h"

#include "editor/CurveConventions.h"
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
// the grid point nearest x. It keeps its own copy of the rows it reads.
std::function<juce::String (double)> harmonicGapText (const trelka::FrequencyResponse& response, int row)
{
    const auto rowOf = [row] (const std::vector<std::vector<double>>& rows)
    { return row >= 0 && (size_t) row < rows.size() ? rows[(size_t) row] : std::vector<double>(); };
    const auto thd = row < 0;
    return [freq = response.freq, folded = thd ? std::vector<double>() : rowOf (response.foldedDbc),
            floor = thd ? response.thdFloorDb : rowOf (response.floorDbc), levels = thd ? response.thdDbc : rowOf (response.harmonicDbc),
            unit = juce::String (thd ? "dB" : "dBc")] (double x)
    {
        if (freq.empty())
            return juce::String();
        const auto above = static_cast<size_t> (std::lower_bound (freq.begin(), freq.end(), x) - freq.begin());
        const auto j = above == 0 ? 0 : (above == freq.size() || x - freq[above - 1] < freq[above] - x ? above - 1 : above);
        const auto value = [j] (const std::vector<double>& values) { return j < values.size() ? values[j] : std::numeric_limits<double>::quiet_NaN(); };
        if (std::isfinite (value (folded)))
            return juce::String ("aliased");
        if (const auto under = value (floor); std::isfinite (under))
            return "under " + ui::decimalText (under, 1) + " " + unit;
        return trelka::isFloatNoise (value (levels)) ? juce::String ("float noise") : juce::String();
    };
}

void addHarmonics (std::vector<ui::Curve>& curves, const trelka::FrequencyResponse& response)
{
    for (size_t k = 0; k < response.harmonicDbc.size(); ++k)
    {
        const auto order = static_cast<int> (k) + 2;
        auto curve = levelCurve ("H" + juce::String (order), response.freq, response.harmonicDbc[k]);
        curve.gapText = harmonicGapText (response, static_cast<int> (k));
        // Each harmonic stops where it would pass 18 kHz.
        curve.clipFrequency (18000.0 / order);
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
        for (auto& y : curve.y)
            if (y < bottom)
                y = std::numeric_limits<double>::quiet_NaN();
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
    curve.gapText = harmonicGapText (result.response, -1);
    curve.clipFrequency (6000.0);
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
                addHarmonics (plan.curves, result.response);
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
        }
        else
        {
            plan.viewMessage = trelka::harmonicsFloatNoiseText (response);
        }
    }
    return plan;
}
} // namespace trelka::plugin
