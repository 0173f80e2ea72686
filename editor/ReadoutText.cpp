#include "editor/ReadoutText.h"

#include "engine/Levels.h"

#include <cmath>

namespace trelka::plugin
{
juce::String decimalText (double x, int d)
{
    return juce::String (x, juce::jmax (1, d));
}

juce::String wholeText (double x)
{
    if (! std::isfinite (x))
        return "-";
    return juce::String (static_cast<juce::int64> (std::llround (x)));
}

juce::String formatNumber (double x, int d)
{
    if (std::abs (x) < 0.5 * std::pow (10.0, -d))
        x = 0.0;
    return d > 0 ? juce::String (x, d) : wholeText (x);
}

juce::String formatMs (double x)
{
    if (x < 0.0)
        return "-";
    if (x < 10.0)
        return juce::String (x, 2) + " MS";
    if (x < 100.0)
        return juce::String (x, 1) + " MS";
    return juce::String (x) + " MS";
}

juce::String formatSeconds (double x)
{
    if (x < 0.0)
        return "-";
    return juce::String (x, x < 1.0 ? 3 : 2) + " S";
}

juce::String formatDbfs (double x)
{
    return isNoLevel (x) ? juce::String ("SILENT") : juce::String (x, 1) + " DBFS";
}

juce::String formatPercent (double x)
{
    return juce::String (x, x < 0.01 ? 4 : (x < 1.0 ? 3 : 2)) + " %";
}

juce::String formatDb (double x)
{
    return isNoLevel (x) ? juce::String ("NONE") : juce::String (x, 1) + " DB";
}

juce::String formatLevel (double x)
{
    return isNoLevel (x) ? juce::String ("-") : juce::String (x, 1);
}

juce::String formatLufs (double x)
{
    if (isNoLevel (x))
        return "-";
    if (x < -70.0)
        return "< -70";
    return juce::String (x, 1);
}
} // namespace trelka::plugin
