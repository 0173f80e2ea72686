#include "report/ReportValues.h"

#include "engine/Levels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
juce::String numberText (double value, int decimals)
{
    if (! std::isfinite (value) || trelka::isNoLevel (value))
        return "n/a";
    return decimals > 0 ? juce::String (value, decimals) : juce::String (value);
}

juce::String signedNumberText (double value)
{
    return (value < 0.0 ? "m" : "p") + juce::String (static_cast<juce::int64> (std::llround (std::abs (value))));
}

juce::String legalFileName (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
}

double interpolateLogFrequency (const std::vector<double>& xs, const std::vector<double>& ys, double x)
{
    constexpr auto none = std::numeric_limits<double>::quiet_NaN();
    if (xs.empty() || xs.size() != ys.size() || ! (x >= xs.front() && x <= xs.back()))
        return none;

    const auto i = static_cast<size_t> (std::lower_bound (xs.begin(), xs.end(), x) - xs.begin());
    if (i == 0)
        return ys[0];

    const auto t = (std::log (x) - std::log (xs[i - 1])) / (std::log (xs[i]) - std::log (xs[i - 1]));
    if (std::isfinite (ys[i - 1]) && std::isfinite (ys[i]))
        return ys[i - 1] + t * (ys[i] - ys[i - 1]);
    return t < 0.5 ? ys[i - 1] : ys[i];
}
} // namespace trelka::plugin
