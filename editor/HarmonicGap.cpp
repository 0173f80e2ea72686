/*
 * Picks the one reason to show for a missing reading; the tests run in order and the first that
 * holds wins.
 */
#include "editor/HarmonicGap.h"

#include "engine/FloatNoise.h"
#include "platform/FrequencyText.h"
#include "ui/NumberText.h"

#include <cmath>

namespace trelka::plugin
{
juce::String harmonicGapReason (const HarmonicGapPoint& point)
{
    // A Nyquist of 0 skips this test. H3 of 9 kHz at 24 kHz Nyquist lies at 27 kHz: "beyond
    // Nyquist", not "above 18 kHz".
    if (point.nyquistHz > 0.0 && point.lowestHz >= point.nyquistHz)
        return point.thd ? "no harmonic under Nyquist" : "beyond Nyquist";
    if (point.limitedHz > point.drawnToHz)
        return "above " + trelka::frequencyText (point.drawnToHz, true);
    if (std::isfinite (point.foldedDbc))
        return "aliased";
    if (std::isfinite (point.floorDb))
        return "under " + ui::decimalText (point.floorDb, 1) + (point.thd ? " dB" : " dBc");
    if (trelka::isFloatNoise (point.levelDb))
        return "float noise";
    return {};
}
} // namespace trelka::plugin
