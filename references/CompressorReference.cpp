/*
 * Lowers each channel by a gain worked out from that channel's own mean square. Each sample
 * updates the mean square, converts it to dB, derives a target reduction, smooths that and applies
 * it to the same sample. The channels share settings but no detector state, so a loud left channel
 * does not turn down the right.
 */
#include "references/CompressorReference.h"

#include <algorithm>
#include <cmath>

namespace trelka
{
CompressorReference::CompressorReference (const juce::String& spec, double threshold, double ratioToOne,
                                          double attack, double release)
    : ReferenceProcessor ("comp", "Reference Compressor", spec)
{
    thresholdParameter = addReferenceParameter ("threshold", "Threshold", "dB", { -60.0f, 0.0f }, static_cast<float> (threshold));
    ratioParameter = addReferenceParameter ("ratio", "Ratio", ":1", { 1.0f, 20.0f, 0.0f, 0.4f }, static_cast<float> (ratioToOne));
    attackParameter = addReferenceParameter ("attack", "Attack", "ms", { 0.1f, 200.0f, 0.0f, 0.3f }, static_cast<float> (attack));
    releaseParameter = addReferenceParameter ("release", "Release", "ms", { 1.0f, 2000.0f, 0.0f, 0.3f }, static_cast<float> (release));
    readParameters();
}

double CompressorReference::processSample (int channel, double x)
{
    auto& meanSquare = meanSquares[channel];
    auto& gainReduction = gainReductions[channel];

    meanSquare = (1.0 - detectorCoefficient) * x * x + detectorCoefficient * meanSquare;

    // Twice the mean square of a sine is its amplitude squared.
    auto level = -200.0;
    // Silence would mean the logarithm of zero, so it keeps the floor of -200 dB, far below the
    // threshold range.
    if (2.0 * meanSquare > 0.0)
        level = std::max (-200.0, 10.0 * std::log10 (2.0 * meanSquare));

    // With a threshold of -20 dB and a ratio of 4, a level of -8 dB is 12 dB over, so the target
    // is 9 dB and the output settles at -17 dB.
    const auto target = level > thresholdDb ? (1.0 - 1.0 / ratio) * (level - thresholdDb) : 0.0;
    // Reductions are positive dB, so a target above the current value means attack, and otherwise
    // release.
    const auto k = target > gainReduction ? attackCoefficient : releaseCoefficient;
    gainReduction = (1.0 - k) * target + k * gainReduction;

    return x * std::pow (10.0, -gainReduction / 20.0);
}

void CompressorReference::resetState()
{
    for (int c = 0; c < 2; ++c)
        meanSquares[c] = gainReductions[c] = 0.0;
}

void CompressorReference::prepareState (double, int)
{
    readParameters();
    // The attack and release ranges do not reach zero, so this makes updateParameters recompute
    // the coefficients.
    lastAttackMs = lastReleaseMs = lastSampleRate = 0.0;
    updateParameters();
}

void CompressorReference::updateParameters()
{
    readParameters();
    if (attackMs == lastAttackMs && releaseMs == lastReleaseMs && sampleRate == lastSampleRate)
        return;

    lastAttackMs = attackMs;
    lastReleaseMs = releaseMs;
    lastSampleRate = sampleRate;
    detectorCoefficient = std::exp (-1.0 / (0.02 * sampleRate));
    // An attack of 5 ms at 48 kHz is 240 samples and gives about 0.9958. After that many samples
    // about 37% of a step is still to go.
    attackCoefficient = std::exp (-1.0 / (attackMs * 0.001 * sampleRate));
    releaseCoefficient = std::exp (-1.0 / (releaseMs * 0.001 * sampleRate));
}

void CompressorReference::readParameters()
{
    thresholdDb = thresholdParameter->getPlainValue();
    // A ratio of at least 1 keeps the target reduction from going negative, which would raise loud
    // signals.
    ratio = std::max (1.0, static_cast<double> (ratioParameter->getPlainValue()));
    attackMs = attackParameter->getPlainValue();
    releaseMs = releaseParameter->getPlainValue();
}
} // namespace trelka
