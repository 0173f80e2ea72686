/*
 * Turns measured values into the words and numbers of report tables and file names, and reads
 * curves between their points. The text functions build on one another: the distortion texts fall
 * back to numberText, which screens out missing levels before valueText does the rounding.
 */
#include "report/ReportValues.h"

#include "engine/FloatNoise.h"
#include "engine/Levels.h"
#include "platform/NumberText.h"
#include "report/SectionParts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::plugin
{
juce::String numberText (double value, int decimals)
{
    return trelka::isNoLevel (value) ? juce::String ("n/a") : valueText (value, decimals);
}

juce::String distortionText (double db, int decimals)
{
    return trelka::isFloatNoise (db) ? juce::String ("float noise") : numberText (db, decimals);
}

juce::String valueText (double value, int decimals)
{
    if (! std::isfinite (value))
        return "n/a";
    // Comparing with 0.0 also catches negative zero, which is replaced so that no sign is printed.
    if (decimals <= 0)
        return juce::String (value == 0.0 ? 0.0 : value);
    const auto text = juce::String (value, decimals);
    // With two decimals -0.004 gives "-0.00" and loses its sign, while "-0.04" holds a 4 and keeps
    // it.
    return text.startsWithChar ('-') && text.containsOnly ("-0.") ? text.substring (1) : text;
}

juce::String percentText (double percent)
{
    if (! std::isfinite (percent))
        return "n/a";
    const auto decimals = trelka::significantDecimals (percent, 2);
    // Rounded here because valueText does not round to whole numbers when given 0 decimals.
    return decimals > 0 ? valueText (percent, decimals) : juce::String (std::llround (percent));
}

juce::String readingText (const juce::String& text, bool aliased)
{
    return aliased ? juce::String ("aliased") : text;
}

juce::String distortionReadingText (double db, bool aliased, double floorDb, int decimals)
{
    // Aliasing outranks the floor: an aliased reading never reads "under X".
    if (! aliased && std::isfinite (floorDb) && ! trelka::isNoLevel (floorDb))
        return "under " + valueText (floorDb, decimals);
    return readingText (distortionText (db, decimals), aliased);
}

double gainOfOutputDb (double gainDb, double inputDb)
{
    // Gain plus input is the output level: -250 dB at an input of -60 dB means -310 dB, which
    // counts as no level.
    return trelka::isNoLevel (gainDb + inputDb) ? trelka::noLevelDb : gainDb;
}

std::vector<double> gainsOfOutputsDb (const std::vector<double>& gainsDb, const std::vector<double>& inputsDb)
{
    std::vector<double> gains;
    gains.reserve (gainsDb.size());
    for (size_t i = 0; i < gainsDb.size(); ++i)
        gains.push_back (inputsDb.size() == 1 ? gainOfOutputDb (gainsDb[i], inputsDb.front())
                                               : gainOfOutputDb (gainsDb[i], valueAt (inputsDb, i)));
    return gains;
}

juce::String signedNumberText (double value)
{
    // The sign is taken before rounding, so -0.4 gives "m0".
    return (value < 0.0 ? "m" : "p") + juce::String (static_cast<juce::int64> (std::llround (std::abs (value))));
}

juce::String legalFileName (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
}

double interpolateLogFrequency (const std::vector<double>& xs, const std::vector<double>& ys, double x)
{
    constexpr auto none = std::numeric_limits<double>::quiet_NaN();
    // The negated test also turns away a NaN x, for which both comparisons are false.
    if (xs.empty() || xs.size() != ys.size() || ! (x >= xs.front() && x <= xs.back()))
        return none;

    // The first point not below x, so i is 0 only when x equals the first point. Otherwise xs[i -
    // 1] < x <= xs[i], which keeps the divisor below from being zero.
    const auto i = static_cast<size_t> (std::lower_bound (xs.begin(), xs.end(), x) - xs.begin());
    if (i == 0)
        return ys[0];

    // Between 100 and 400, an x of 200 gives t = 0.5, so values of 0 and -6 read -3.
    const auto t = (std::log (x) - std::log (xs[i - 1])) / (std::log (xs[i]) - std::log (xs[i - 1]));
    if (std::isfinite (ys[i - 1]) && std::isfinite (ys[i]))
        return ys[i - 1] + t * (ys[i] - ys[i - 1]);
    return t < 0.5 ? ys[i - 1] : ys[i];
}
} // namespace trelka::plugin
