/*
 * Picks the precision of a read-out from the axis' unit and appends that unit. Values that are not
 * finite and frequencies are settled first in readoutValue(); the rest goes through
 * numberOfItsKind().
 */
#include "ui/ReadoutValue.h"

#include "platform/FrequencyText.h"
#include "ui/NumberText.h"

#include <cmath>

namespace trelka::ui
{
namespace
{
juce::String numberOfItsKind (double value, const Chart::Axis& axis)
{
    const auto& unit = axis.unit;
    // The prefix also catches units such as "dBFS"; only plain "dB" and "dBc" get a plus sign.
    if (unit.startsWith ("dB") || unit == "LUFS")
    {
        const auto text = decimalText (value, 1);
        return unit == "dB" || unit == "dBc" ? signedText (value, text) : text;
    }
    // The limit is 99.95 because one decimal would turn 99.96 into "100.0"; it is written as
    // "100".
    if (unit == "ms")
        return std::abs (value) < 99.95 ? decimalText (value, 1) : wholeText (value);
    if (unit == "%")
        return significantText (value, 2);
    if (unit == "deg" || unit == "samples")
        return wholeText (value);
    return axis.decimals > 0 ? decimalText (value, axis.decimals) : significantText (value, 3);
}
} // namespace

juce::String readoutValue (double value, const Chart::Axis& axis)
{
    if (! std::isfinite (value))
        return "n/a";
    // A frequency reads to 3 or 4 significant digits on any axis.
    if (axis.unit == "Hz")
        return frequencyText (value, true);
    if (axis.unit == "kHz")
        return frequencyText (value * 1000.0, true);
    auto text = numberOfItsKind (value, axis);
    if (axis.unit.isNotEmpty())
        text << " " << axis.unit;
    return text;
}
} // namespace trelka::ui
