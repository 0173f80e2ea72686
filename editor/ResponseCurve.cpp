/*
 * Builds curves that hold points to draw and, where there are bins, a reader that looks a value up
 * in them.
 */
#include "editor/ResponseCurve.h"

namespace trelka::plugin
{
ui::Curve responseCurve (const juce::String& name, const trelka::FrequencyResponse& response, trelka::ResponseValue which)
{
    ui::Curve curve;
    curve.name = name;
    trelka::drawnResponse (response, which, curve.x, curve.y);
    if (const auto bins = response.bins)
        curve.reader = [bins, which] (double hz) { return bins->valueAt (which, hz); };
    return curve;
}

ui::Curve binsCurve (const juce::String& name, std::shared_ptr<const trelka::ResponseBins> bins, trelka::ResponseValue which)
{
    ui::Curve curve;
    curve.name = name;
    // Unlike responseCurve, this needs bins that are not null.
    bins->drawn (which, 20.0, 20000.0, trelka::drawnColumns, curve.x, curve.y);
    // The shared pointer is captured by value, so the curve keeps its bins alive.
    curve.reader = [bins, which] (double hz) { return bins->valueAt (which, hz); };
    return curve;
}
} // namespace trelka::plugin
