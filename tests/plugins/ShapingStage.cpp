/*
 * Shapes audio in place, one sample and channel at a time, by a memoryless curve before or after
 * filters or a delay, or pans it with a slow sine. The shaping chosen at construction picks the
 * path: process runs the panner itself and sends the curves through shapeSample, which hands the
 * band splits to bands. The coefficients are common to both channels, while filter states and
 * delay lines are kept per channel.
 */
#include "ShapingStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka::test
{
namespace
{
constexpr double butterworthQ = 0.70710678118654752;
constexpr double lowCrossoverHz = 250.0, highCrossoverHz = 2500.0;
constexpr double bandDrives[3] = { 8.0, 12.0, 6.0 };
constexpr double noBias[3] = { 0.0, 0.0, 0.0 };
constexpr double bandBiases[3] = { 0.3, 0.4, 0.2 };
constexpr double overdriveGain = 10.0, overdriveOutput = 0.5, toneHz = 2500.0;
constexpr double delaySeconds = 0.003, delayedDrive = 4.0, delayedBias = 0.5;
constexpr double panHz = 0.5, panDepth = 0.8;

// Zero at zero, slope 1 there; odd without a bias.
double bentTanh (double x, double drive, double bias)
{
    // Subtracting tanh (bias) keeps silence silent. Dividing by the drive bounds the result: at
    // drive 8 without a bias it stays within ±0.125.
    return (std::tanh (drive * x + bias) - std::tanh (bias)) / drive;
}
} // namespace

void ShapingStage::prepare (double sampleRate)
{
    rate = sampleRate;
    lowPassLow = makeLowPassFilter (rate, lowCrossoverHz, butterworthQ);
    highPassLow = makeHighPassFilter (rate, lowCrossoverHz, butterworthQ);
    lowPassHigh = makeLowPassFilter (rate, highCrossoverHz, butterworthQ);
    highPassHigh = makeHighPassFilter (rate, highCrossoverHz, butterworthQ);
    // At 48 kHz the line is 144 samples long. At least one sample is kept, since process takes the
    // position modulo the length.
    for (auto& line : delayLines)
        line.assign (static_cast<size_t> (std::max (1L, std::lround (delaySeconds * rate))), 0.0);
    // A lower rate shortens the lines, so a position left from before could lie past their end.
    reset();
}

// Keeps the coefficients and line lengths, so processing can go on without another prepare.
void ShapingStage::reset()
{
    splits = {};
    toneFilters = {};
    for (auto& line : delayLines)
        std::fill (line.begin(), line.end(), 0.0);
    delayPosition = 0;
    samplesSinceReset = 0;
}

void ShapingStage::process (float* const* channels, int numChannels, int numSamples)
{
    if (shaping == Shaping::none || rate <= 0.0)
        return;
    // State exists for two channels; further ones pass unchanged.
    const auto used = std::min (numChannels, maxChannels);
    for (int i = 0; i < numSamples; ++i)
    {
        if (shaping == Shaping::sinePanner)
        {
            const auto t = static_cast<double> (samplesSinceReset) / rate;
            // The angle swings between 9° and 81° around 45°, so neither channel goes silent, and
            // the squared gains sum to 1.
            const auto theta =
                std::numbers::pi / 4.0 * (1.0 + panDepth * std::sin (2.0 * std::numbers::pi * panHz * t));
            const double gains[maxChannels] = { std::cos (theta), std::sin (theta) };
            for (int ch = 0; ch < used; ++ch)
                channels[ch][i] = static_cast<float> (gains[ch] * channels[ch][i]);
        }
        else
        {
            for (int ch = 0; ch < used; ++ch)
                channels[ch][i] = static_cast<float> (shapeSample (ch, channels[ch][i]));
        }
        // Both channels share the position, so it moves once per sample, after both have used
        // their slot.
        if (shaping == Shaping::delayedAsymmetric && ! delayLines[0].empty())
            delayPosition = (delayPosition + 1) % delayLines[0].size();
        ++samplesSinceReset;
    }
}

double ShapingStage::shapeSample (int channel, double x)
{
    switch (shaping)
    {
        case Shaping::bandSplit:
            return bands (channel, x, noBias);
        case Shaping::bandSplitAsymmetric:
            return bands (channel, x, bandBiases);
        case Shaping::overdrive:
        {
            // An input of 0.1 gives u = 1, bent to 0.5 before the filter. The low-pass borrows the
            // upper crossover's coefficients, so moving that crossover moves this tone too.
            const auto u = overdriveGain * x;
            return overdriveOutput
                * toneFilters[static_cast<size_t> (channel)].process (lowPassHigh, u / (1.0 + std::abs (u)));
        }
        case Shaping::delayedAsymmetric:
        {
            // The slot holds the input a whole line ago.
            auto& slot = delayLines[static_cast<size_t> (channel)][delayPosition];
            // Copied first, because slot is a reference and the next line overwrites it.
            const auto delayed = slot;
            slot = x;
            return bentTanh (delayed, delayedDrive, delayedBias);
        }
        case Shaping::none:
        case Shaping::sinePanner:
            break;
    }
    return x;
}

double ShapingStage::bands (int channel, double x, const double (&bias)[3])
{
    auto& split = splits[static_cast<size_t> (channel)];
    const auto low = split.low.process (lowPassLow, x);
    const auto rest = split.rest.process (highPassLow, x);
    const auto mid = split.mid.process (lowPassHigh, rest);
    const auto high = split.high.process (highPassHigh, rest);
    return bentTanh (low, bandDrives[0], bias[0]) + bentTanh (mid, bandDrives[1], bias[1])
        + bentTanh (high, bandDrives[2], bias[2]);
}
} // namespace trelka::test
