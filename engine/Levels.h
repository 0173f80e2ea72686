#pragma once

#include <algorithm>
#include <cmath>

namespace trelka
{
// The engine's level of an amplitude ratio: 20·log10, limited below at −300, which also stands
// for a zero or negative ratio.
inline double amplitudeToDb (double ratio)
{
    return ratio > 0.0 ? std::max (-300.0, 20.0 * std::log10 (ratio)) : -300.0;
}
} // namespace trelka
