#pragma once

#include "references/ReferenceProcessor.h"

#include <vector>

namespace trelka
{
// A feedback comb y[n] = x[n] + g·y[n − D] whose echoes fall 60 dB in rt60 seconds.
class CombReference final : public ReferenceProcessor
{
public:
    // Delays below 1 become 1, above maxDelaySamples that maximum. Throws std::bad_alloc when
    // the delay lines cannot be allocated.
    CombReference (const juce::String& spec, double rt60Seconds, int delaySamples);

    double getTailLengthSeconds() const override;

protected:
    double processSample (int channel, double x) override;
    void resetState() override;
    void prepareState (double newSampleRate, int maximumBlockSize) override;
    void updateParameters() override;

private:
    const int delay;
    ReferenceParameter* rt60Parameter = nullptr;
    double feedback = 0.0;
    std::vector<double> rings[2];
    int positions[2] = { 0, 0 };
};
} // namespace trelka
