#pragma once

namespace trelka
{
// The engine's levels: 0 dB is a sine of peak 1.0. Nothing reads below −300 dB; zero, negative
// and NaN values read −300 too, so "no level" never turns into NaN or −∞ in a result.
inline constexpr double noLevelDb = -300.0;

// Whether a level is "no level": within a dB of the floor, so a floor that went through a float
// or a sum still counts.
constexpr bool isNoLevel (double db) noexcept
{
    return db <= noLevelDb + 1.0;
}

// 20·log10 of an amplitude (ratio), at least −300.
double amplitudeToDb (double amplitude);

// 10·log10 of a power (ratio), at least −300.
double powerToDb (double power);
} // namespace trelka
