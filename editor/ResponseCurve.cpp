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
} // namespace trelka::plugin
