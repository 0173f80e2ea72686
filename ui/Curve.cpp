#include "ui/Curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trelka::ui
{
double Curve::valueAt (double xValue, bool logarithmic) const
{
    if (reader)
        return reader (xValue);
    const auto n = std::min (x.size(), y.size());
    if (n == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (xValue <= x[0])
        return y[0];

    size_t i = 1;
    while (i < n && xValue > x[i])
        ++i;
    if (i == n)
        return y[n - 1];

    const double x0 = x[i - 1], x1 = x[i];
    double t = 0.0;
    if (logarithmic && x0 > 0.0 && x1 > 0.0)
        t = std::log (xValue / x0) / std::log (x1 / x0);
    else if (x1 != x0)
        t = (xValue - x0) / (x1 - x0);
    return y[i - 1] + (y[i] - y[i - 1]) * t;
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
