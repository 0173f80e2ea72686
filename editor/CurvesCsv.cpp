#include "editor/CurvesCsv.h"

#include <cmath>
#include <cstdio>

namespace trelka::plugin
{
namespace
{
// Six decimals whatever the magnitude (JUCE's String (v, 6) cuts long numbers short) and a
// point whatever the locale's separator: the program never sets a locale, so printf's is "C".
juce::String sixDecimals (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.6f", value);
    return text;
}
} // namespace

juce::String curvesAsCsv (const std::vector<ui::Curve>& curves, const juce::String& xUnit, const juce::String& yUnit)
{
    juce::String csv = "curve,x (" + xUnit + "),y (" + yUnit + ")\n";
    for (const auto& curve : curves)
    {
        const auto name = curve.name.replaceCharacter (',', ' ').trim();
        const auto points = std::min (curve.x.size(), curve.y.size());
        for (size_t i = 0; i < points; ++i)
            if (std::isfinite (curve.y[i]))
                csv << name << ',' << sixDecimals (curve.x[i]) << ',' << sixDecimals (curve.y[i]) << '\n';
    }
    return csv;
}
} // namespace trelka::plugin
