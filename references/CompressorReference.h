#pragma once

#include "references/ReferenceProcessor.h"

namespace trelka
{
// A feed-forward compressor with an RMS detector (20 ms) and a hard knee; a sine of amplitude
// A reads 20·log10 A dB, so its static curve is exact for sines.
class CompressorReference final : public ReferenceProcessor
{
public:
    CompressorReference (const juce::String& spec, double thresholdDb, double ratio, double attackMs, double releaseMs);

protected:
    double processSample (int channel, double x) override;
    void resetState() override;
    void prepareState (double newSampleRate, int maximumBlockSize) override;
    void updateParameters() override;

private:
    void readParameters();

    ReferenceParameter* thresholdParameter = nullptr;
    ReferenceParameter* ratioParameter = nullptr;
    ReferenceParameter* attackParameter = nullptr;
    ReferenceParameter* releaseParameter = nullptr;
    double thresholdDb = -20.0, ratio = 4.0, attackMs = 5.0, releaseMs = 100.0;
    double detectorCoefficient = 0.0, attackCoefficient = 0.0, releaseCoefficient = 0.0;
    double lastAttackMs = 0.0, lastReleaseMs = 0.0, lastSampleRate = 0.0;
    double meanSquares[2] = { 0.0, 0.0 };
    double gainReductions[2] = { 0.0, 0.0 };
};
} // namespace trelka
