/*
 * Reads response curves stored on an even frequency grid, where index b stands for firstHz + b ·
 * binHz. One path interpolates a curve at a single frequency; the other thins a range for drawing,
 * keeping the extremes of each logarithmic column so that narrow peaks and dips survive.
 */
#include "engine/ResponseBins.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka
{
const std::vector<double>& ResponseBins::values (ResponseValue which) const
{
    if (which == ResponseValue::phase)
        return phaseDeg;
    if (which == ResponseValue::groupDelay)
        return groupDelayMs;
    return magnitudeDb;
}

std::vector<double>& ResponseBins::values (ResponseValue which)
{
    return const_cast<std::vector<double>&> (static_cast<const ResponseBins&> (*this).values (which));
}

double ResponseBins::valueAt (ResponseValue which, double hz) const
{
    const auto& values = this->values (which);
    // Written as a negation so that a NaN spacing is refused along with zero and negative ones.
    if (values.empty() || ! (binHz > 0.0) || ! std::isfinite (hz))
        return std::numeric_limits<double>::quiet_NaN();

    const auto t = (hz - firstHz) / binHz;
    const auto last = values.size() - 1;
    if (t < 0.0 || t > static_cast<double> (last))
        return std::numeric_limits<double>::quiet_NaN();
    // The last bin is answered here because the interpolation below reads i + 1, which would lie
    // past the end.
    if (t == static_cast<double> (last))
        return values.back();
    const auto i = static_cast<size_t> (t);
    const auto u = t - static_cast<double> (i);
    // With firstHz 0 and binHz 10, 25 Hz gives t = 2.5, halfway between values 2 and 3.
    return values[i] + (values[i + 1] - values[i]) * u;
}

void ResponseBins::drawn (ResponseValue which, double fromHz, double toHz, int columns, std::vector<double>& hz,
                          std::vector<double>& values) const
{
    hz.clear();
    values.clear();
    const auto& source = this->values (which);
    if (source.empty() || ! (binHz > 0.0) || ! (fromHz > 0.0 && toHz > fromHz) || columns < 1)
        return;

    const auto frequencyOf = [this] (size_t b) { return firstHz + static_cast<double> (b) * binHz; };
    const auto step = std::log (toHz / fromHz) / columns;
    // A bin at toHz itself would land in column number columns, one too many, so it joins the
    // last.
    const auto columnOf = [&] (size_t b) { return std::min (columns - 1, static_cast<int> (std::log (frequencyOf (b) / fromHz) / step)); };

    size_t lowest = 0, highest = 0;
    int column = -1;
    const auto flush = [&]
    {
        if (column < 0)
            return;
        // The two extremes go out in frequency order, so hz keeps rising; where both are the same
        // bin, the check inside writes it once.
        for (const auto index : { std::min (lowest, highest), std::max (lowest, highest) })
        {
            if (! hz.empty() && hz.back() == frequencyOf (index))
                continue;
            hz.push_back (frequencyOf (index));
            values.push_back (source[index]);
        }
    };

    for (size_t b = 0; b < source.size(); ++b)
    {
        const auto f = frequencyOf (b);
        if (f < fromHz || f > toHz)
            continue;
        const auto c = columnOf (b);
        if (c != column)
        {
            flush();
            column = c;
            lowest = highest = b;
        }
        if (source[b] < source[lowest])
            lowest = b;
        if (source[b] > source[highest])
            highest = b;
    }
    // A column is written when the next one begins, so the last needs its own flush.
    flush();
}
} // namespace trelka
