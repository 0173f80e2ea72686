/*
 * Converts linear amplitudes and powers to decibels, floored at noLevelDb.
 */
#include "engine/Levels.h"

#include <algorithm>
#include <cmath>

namespace trelka
{
double amplitudeToDb (double amplitude)
{
    // NaN fails the comparison, so it takes the floor too.
    return amplitude > 0.0 ? std::max (noLevelDb, 20.0 * std::log10 (amplitude)) : noLevelDb;
}

double powerToDb (double power)
{
    return power > 0.0 ? std::max (noLevelDb, 10.0 * std::log10 (power)) : noLevelDb;
}
} // namespace trelka
