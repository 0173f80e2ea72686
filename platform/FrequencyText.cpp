/*
 * Formats a frequency with no decimals when it is whole within a small tolerance, switching to
 * thousands from 1000 up.
 */
#include "platform/FrequencyText.h"

#include <cmath>

namespace trelka
{
juce::String frequencyText (double value, bool withUnit)
{
    const auto isWhole = [] (double v) { return std::abs (v - std::round (v)) < 1e-6; };

    if (value >= 1000.0)
    {
        // 1500 gives k = 1.5 and two decimals, "1.50"; 12500 gives 12.5 and one.
        const double k = value / 1000.0;
        const auto number = isWhole (k) ? juce::String ((juce::int64) std::round (k))
                                        : juce::String (k, k < 10.0 ? 2 : 1);
        return number + (withUnit ? " kHz" : "k");
    }

    const auto number = isWhole (value) ? juce::String ((juce::int64) std::round (value)) : juce::String (value, 1);
    return withUnit ? number + " Hz" : number;
}
} // namespace trelka
