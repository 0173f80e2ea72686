#pragma once

#include <cstddef>
#include <vector>

namespace trelka::detail
{
// Each bin's power averaged with its four neighbours on either side (fewer at the ends), scaled
// by `scale`: a density read from one spectrum steady enough to compare against.
std::vector<double> overNineBins (const std::vector<double>& power, double scale);

// The device's noise at rest, from the silence played before the sweep, per sample and per unit
// of bandwidth as a white noise of variance σ² reads σ²; with the errors of its float arithmetic
// on top, which a device whose silence is exact still makes while it plays: a float's rounding
// of the recording's mean power, taken 20 dB higher, since a chain of float operations errs more
// than one rounding and its errors follow the signal rather than spread like noise.
class RestNoise
{
public:
    RestNoise (const std::vector<double>& recording, int silentSamples, double sampleRate);

    double at (double hz) const;

    // The noise at rest with one rounding of each sample recorded: what scatters a reading as
    // noise does.
    double scatterAt (double hz) const;

private:
    static constexpr size_t segment = 1024;
    static constexpr double chainedRoundings = 100.0; // 20 dB
    double rate;
    double rounding = 0.0;
    std::vector<double> density;

    double atRest (double hz) const;
};
} // namespace trelka::detail
