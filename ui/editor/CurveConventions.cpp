/*
 * Rules for turning twin results into curves: which results count, their order and labels, which
 * curves are kept and which levels are blanked.
 */
#include "ui/editor/CurveConventions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
bool isUsable (const Twin::Result* result)
{
    return result != nullptr && result->message.isEmpty();
}

std::vector<CurveSource> gatherCurveSources (const ChartInput& input, int kind)
{
    const auto wanted = [kind] (const Twin::Result* result)
    { return isUsable (result) && (kind == anyKind || result->kind == kind); };

    // The order is held results, then B, then A. The sources hold raw pointers, so they are valid
    // only while input's shared pointers keep the results alive.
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
    // x and y may differ in length: with 3 x and 5 y values only the first 3 y values are checked.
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

std::vector<double> cleanLevels (std::vector<double> values)
{
    // Values become NaN instead of being removed, so each index still matches its x. -150 stays;
    // -151 and infinities are blanked.
    for (auto& value : values)
        if (! std::isfinite (value) || value < -150.0)
            value = std::numeric_limits<double>::quiet_NaN();
    return values;
}
} // namespace trelka::plugin
