/*
 * Chooses steps and tick positions for chart axes and turns values into short labels. The
 * functions keep no state; both tick functions answer an unusable range with an empty list.
 */
#include "report/ChartAxes.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
bool isNearWhole (double value, double tolerance)
{
    return std::abs (value - std::round (value)) <= tolerance;
}

// JUCE's String (double, 1) rounds halves to even (1.25 gives 1.2); labels round them away from
// zero, as people read them.
juce::String oneDecimal (double value)
{
    return juce::String (std::round (value * 10.0) / 10.0, 1);
}

juce::String wholeOrOneDecimal (double value)
{
    return isNearWhole (value, 1.0e-6) ? juce::String (static_cast<juce::int64> (std::llround (value)))
                                       : oneDecimal (value);
}
} // namespace

// Gives the smallest listed step that covers range / count: 60 over 8 is 7.5, so the step is 10. A
// count below 2 uses the whole range, which also avoids dividing by zero.
double niceStep (double range, int count)
{
    static constexpr double steps[] = { 0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 3, 5, 6, 10, 12,
                                        15, 20, 24, 25, 30, 40, 50, 60, 100, 200, 500, 1000 };
    const auto x = count < 2 ? range : range / count;
    for (const auto step : steps)
        if (step >= x)
            return step;
    // Beyond the list the next power of ten is used, so 3000 gives 10000. An infinite or NaN range
    // ends up here too and falls back to 1000.
    const auto power = std::pow (10.0, std::ceil (std::log10 (x)));
    return std::isfinite (power) ? power : 1000.0;
}

juce::String tickLabel (double value)
{
    if (value >= 1000.0)
        return wholeOrOneDecimal (value / 1000.0) + "k";
    return wholeOrOneDecimal (value);
}

juce::String chartNumberLabel (double value)
{
    if (isNearWhole (value, 1.0e-9))
        return juce::String (static_cast<juce::int64> (std::llround (value)));
    return juce::String (value, std::abs (value) < 1.0 ? 2 : 1);
}

std::vector<LogTick> logTicks (double low, double high)
{
    std::vector<LogTick> ticks;
    // Written as a negated whole so that a NaN limit, which fails every comparison, is rejected
    // too.
    if (! (low > 0.0 && high > low && std::isfinite (high)))
        return ticks;

    const auto first = static_cast<int> (std::floor (std::log10 (low)));
    const auto last = static_cast<int> (std::ceil (std::log10 (high)));
    for (int decade = first; decade <= last; ++decade)
    {
        for (int m = 1; m <= 9; ++m)
        {
            const auto value = m * std::pow (10.0, decade);
            // Whole decades are walked, so 20 to 20000 starts at 10 and this drops the excess. The
            // slack of 0.1 % keeps a limit that rounding has shifted.
            if (value < 0.999 * low || value > 1.001 * high)
                continue;
            ticks.push_back ({ value, m == 1, m == 1 || m == 2 || m == 5 });
        }
    }
    return ticks;
}

std::vector<double> linearTicks (double low, double high, double step)
{
    std::vector<double> values;
    if (! (std::isfinite (low) && std::isfinite (high) && high > low && step > 0.0 && std::isfinite (step)))
        return values;

    // Multiples counted from the first one rather than summed, so that zero lands on zero.
    const auto first = std::ceil (low / step);
    for (double k = 0.0;; k += 1.0)
    {
        const auto value = (first + k) * step;
        // The slack keeps a last tick that rounding pushes past the end: 3 * 0.1 comes out
        // slightly above 0.3.
        if (value > high + 1.0e-9)
            break;
        values.push_back (value);
    }
    return values;
}
} // namespace trelka::plugin
