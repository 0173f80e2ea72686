/*
 * Reads a curve's value at an x, sets its look by origin and cuts it to a frequency range. A
 * reading comes from the curve's own function if it has one, otherwise from the stored points.
 * Cutting writes NaN into y, which readings of the points then return as a gap.
 */
#include "ui/Curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::ui
{
namespace
{
// Whether x lies within lo .. hi, give or take the rounding of a pointer's position.
bool within (double xValue, double lo, double hi)
{
    // The slack grows with the larger bound: at 1000 it is 0.000001.
    const auto tolerance = 1.0e-9 * std::max ({ std::abs (lo), std::abs (hi), 1.0e-12 });
    return lo - tolerance <= xValue && xValue <= hi + tolerance;
}
} // namespace

double Curve::valueAt (double xValue, bool logarithmic) const
{
    if (reader)
        return reader (xValue);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto n = std::min (x.size(), y.size());

    if (pointsOnly || n == 1)
    {
        for (size_t i = 0; i < n; ++i)
            if (within (xValue, x[i], x[i]))
                return y[i];
        return nan;
    }

    for (size_t i = 1; i < n; ++i)
    {
        const double x0 = x[i - 1], x1 = x[i];
        if (! within (xValue, std::min (x0, x1), std::max (x0, x1)))
            continue;
        // A measured point reads itself, even beside a gap.
        if (within (xValue, x0, x0))
            return y[i - 1];
        if (within (xValue, x1, x1))
            return y[i];
        double t = 0.0;
        // Equal ratios count as equal steps: between 100 and 10000, an x of 1000 gives t = 0.5,
        // where the linear branch would give about 0.09.
        if (logarithmic && x0 > 0.0 && x1 > 0.0 && x0 != x1)
            t = std::log (xValue / x0) / std::log (x1 / x0);
        else if (x1 != x0)
            t = (xValue - x0) / (x1 - x0);
        // A NaN at either end carries through the sum, so a gap needs no test of its own.
        return y[i - 1] + (y[i] - y[i - 1]) * juce::jlimit (0.0, 1.0, t);
    }
    return nan;
}

void Curve::setStyle (int style)
{
    if (style == bStyle)
    {
        alpha = 0.72f;
        width = 1.4f;
        dashed = true;
        glow = false;
    }
    else if (style == heldStyle)
    {
        // Unlike B, this leaves dashed as the view set it.
        alpha = 0.36f;
        width = 1.2f;
        glow = false;
    }
}

void Curve::clipFrequency (double limit)
{
    const auto n = std::min (x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
        if (x[i] > limit || x[i] < 25.0)
            y[i] = std::numeric_limits<double>::quiet_NaN();
}
} // namespace trelka::ui
