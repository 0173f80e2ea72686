/*
 * Picks the results a chart may draw and prepares their values as curves. gatherCurveSources
 * filters with isUsable and fixes the drawing order, and curveLabel names a source by its style.
 * The clean-up turns unwanted values into NaN in place rather than removing them, so x and y stay
 * aligned by index; the finite-point test and the extremes then pass over those gaps.
 */
#include "editor/CurveConventions.h"

#include "engine/Levels.h"
#include "engine/SampleRates.h"
#include "jobs/TwinMeasurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
bool isUsable (const Twin::Result* result)
{
    return result != nullptr && result->message.isEmpty() && ! noSignalCameOut (*result);
}

// The sources hold raw pointers into the results that `input` shares, so they must not outlive its
// hold on them.
std::vector<CurveSource> gatherCurveSources (const ChartInput& input, std::optional<MeasurementKind> kind)
{
    // isUsable comes first because it turns away null before the settings are read. An empty kind
    // lets every kind through.
    const auto wanted = [kind] (const Twin::Result* result)
    { return isUsable (result) && (! kind.has_value() || result->settings.kind == *kind); };

    std::vector<CurveSource> sources;
    for (const auto& held : input.held)
        if (wanted (held.get()))
            sources.push_back ({ held.get(), ui::Curve::heldStyle });
    if (input.slotBLoaded && wanted (input.resultB.get()))
        sources.push_back ({ input.resultB.get(), ui::Curve::bStyle });
    if (input.slotALoaded && wanted (input.resultA.get()))
        sources.push_back ({ input.resultA.get(), ui::Curve::aStyle });
    return sources;
}

juce::String curveLabel (const HeldResults& held, const CurveSource& source)
{
    if (source.style == ui::Curve::heldStyle)
        return heldCurveName (held, *source.result);
    return (source.style == ui::Curve::bStyle ? "B  " : "A  ") + source.result->pluginName;
}

bool hasFinitePoint (const ui::Curve& curve)
{
    // A finite y beyond the last x does not count, since it has no place on the chart.
    const auto n = std::min (curve.x.size(), curve.y.size());
    return std::any_of (curve.y.begin(), curve.y.begin() + static_cast<std::ptrdiff_t> (n),
                        [] (double y) { return std::isfinite (y); });
}

bool appendCurve (std::vector<ui::Curve>& curves, ui::Curve curve)
{
    if (! hasFinitePoint (curve))
        return false;
    curves.push_back (std::move (curve));
    return true;
}

std::vector<double> dropBelow (std::vector<double> values, double floor)
{
    // The finite test is needed besides the floor: +infinity is not below it and would pass. With
    // a floor of -220, -220 stays and -220.1 becomes a gap.
    for (auto& value : values)
        if (! std::isfinite (value) || value < floor)
            value = std::numeric_limits<double>::quiet_NaN();
    return values;
}

std::vector<double> cleanLevels (std::vector<double> values)
{
    return dropBelow (std::move (values), cleanFloorDb);
}

ui::Curve pointCurve (const juce::String& name, std::vector<double> x, std::vector<double> y)
{
    const auto n = std::min (x.size(), y.size());
    x.resize (n);
    y.resize (n);
    ui::Curve curve;
    curve.name = name;
    curve.x = std::move (x);
    curve.y = std::move (y);
    return curve;
}

// `atLeast` works as a running bound, so a caller can feed one call's result into the next.
double highestPoint (const std::vector<ui::Curve>& curves, double atLeast, size_t first)
{
    for (size_t c = first; c < curves.size(); ++c)
    {
        const auto& curve = curves[c];
        for (size_t i = 0; i < std::min (curve.x.size(), curve.y.size()); ++i)
            if (std::isfinite (curve.y[i]))
                atLeast = std::max (atLeast, curve.y[i]);
    }
    return atLeast;
}

double lowestPoint (const ui::Curve& curve, double atMost)
{
    for (size_t i = 0; i < std::min (curve.x.size(), curve.y.size()); ++i)
        if (std::isfinite (curve.y[i]))
            atMost = std::min (atMost, curve.y[i]);
    return atMost;
}

double processorRate (const ChartInput& input)
{
    return trelka::sampleRateOrDefault (input.sampleRate);
}

double chartRate (const ChartInput& input)
{
    // Neither slotALoaded nor isUsable is asked, so a result that draws no curve still sets the
    // rate.
    return input.resultA != nullptr ? input.resultA->sampleRate : processorRate (input);
}
} // namespace trelka::plugin
