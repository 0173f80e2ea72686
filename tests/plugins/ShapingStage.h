#pragma once

#include "references/BiquadDesign.h"
#include "references/BiquadState.h"

#include <array>
#include <vector>

namespace trelka::test
{
// What a test plug-in that makes lines of its own does after its gain: a curve behind filters or
// a delay (harmonics with memory), or a slow pan (motion without a curve). Each is a plain
// formula, so that what a measurement of it should read can be worked out apart from the bench.
enum class Shaping
{
    none,
    // Linkwitz-Riley crossovers of 4th order (two Butterworth sections each) at 250 Hz and 2.5 kHz
    // into three bands, each bent by (tanh (d x + b) - tanh (b)) / d, and summed: drives 8, 12, 6
    // from the low band up, with no bias (an odd curve in each band) ...
    bandSplit,
    // ... or with biases 0.3, 0.4, 0.2 (an asymmetric one).
    bandSplitAsymmetric,
    // 0.5 LP (u / (1 + |u|)), u = 10 x: an odd curve at about half drive at -18 dBFS, through a
    // 2nd-order Butterworth low-pass at 2.5 kHz.
    overdrive,
    // (tanh (4 x + 0.5) - tanh (0.5)) / 4 of the input 3 ms ago.
    delayedAsymmetric,
    // Left x cos θ, right x sin θ, θ = π/4 (1 + 0.8 sin (2π 0.5 t)), t from the last reset.
    sinePanner,
};

class ShapingStage
{
public:
    explicit ShapingStage (Shaping shapingToUse)
        : shaping (shapingToUse)
    {
    }

    // Coefficients for the rate, and every state back to rest.
    void prepare (double sampleRate);
    void reset();

    // In place, on one or two channels; does nothing before prepare.
    void process (float* const* channels, int numChannels, int numSamples);

private:
    static constexpr int maxChannels = 2;

    // One section of a 4th-order Linkwitz-Riley filter is the same Butterworth biquad twice.
    struct Squared
    {
        BiquadState first, second;
        double process (const BiquadCoefficients& c, double x) noexcept
        {
            return second.process (c, first.process (c, x));
        }
    };

    struct Split
    {
        Squared low, rest, mid, high;
    };

    double shapeSample (int channel, double x);
    double bands (int channel, double x, const double (&bias)[3]);

    const Shaping shaping;
    double rate = 0.0;
    BiquadCoefficients lowPassLow, highPassLow, lowPassHigh, highPassHigh;
    std::array<Split, maxChannels> splits;
    std::array<BiquadState, maxChannels> toneFilters;
    std::array<std::vector<double>, maxChannels> delayLines;
    size_t delayPosition = 0;
    long long samplesSinceReset = 0;
};
} // namespace trelka::test
