/*
 * Writes measured values as read-out text, one function for each kind. Times, levels and gains
 * test for the unmeasured case first, so a word or a dash appears in place of a number.
 */
#include "editor/ReadoutText.h"

#include "engine/AttackRelease.h"
#include "engine/Levels.h"

#include <algorithm>
#include <cmath>

namespace trelka::plugin
{
juce::String formatNumber (double x, int d)
{
    return d > 0 ? decimalText (x, d) : wholeText (x);
}

juce::String formatMs (double x)
{
    // Negated rather than x < 0, so that a NaN also gives "N/A".
    if (! (x >= 0.0))
        return "N/A";
    // From 99.95 one decimal would round to 100.0, so the whole number takes over there.
    return (x < 99.95 ? decimalText (x, 1) : wholeText (x)) + " MS";
}

juce::String formatSeconds (double x)
{
    if (! (x >= 0.0))
        return "N/A";
    return decimalText (x, x < 1.0 ? 3 : 2) + " S";
}

juce::String formatDbfs (double x)
{
    return isNoLevel (x) ? juce::String ("SILENT") : decimalText (x, 1) + " DBFS";
}

juce::String formatPercent (double x)
{
    return ui::significantText (std::max (0.0, x), 2) + " %";
}

juce::String formatDb (double x)
{
    return isNoLevel (x) ? juce::String ("NONE") : decimalText (x, 1) + " DB";
}

juce::String formatGainDb (double x)
{
    // A gain within a dB of the envelope's floor was made from no output.
    return std::isfinite (x) && x > envelopeFloorDb + 1.0 ? decimalText (x, 1) + " DB" : juce::String ("N/A");
}

juce::String formatLevel (double x)
{
    return isNoLevel (x) ? juce::String ("-") : decimalText (x, 1);
}

juce::String formatLufs (double x)
{
    // Tested first, because no level also lies below -70 and would read "< -70".
    if (isNoLevel (x))
        return "-";
    if (x < -70.0)
        return "< -70";
    return decimalText (x, 1);
}
} // namespace trelka::plugin
