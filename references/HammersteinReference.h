#pragma once

#include "references/BiquadState.h"
#include "references/ReferenceProcessor.h"

namespace trelka
{
// A bell, a quadratic and a low-pass in a row: harmonics that depend on frequency. Until it
// is prepared both filters are the identity.
class HammersteinReference final : public ReferenceProcessor
{
public:
    explicit HammersteinReference (const juce::String& spec);

protected:
    double processSample (int channel, double x) override;
    void resetState() override;
    void prepareState (double newSampleRate, int maximumBlockSize) override;

private:
    const double quadratic = 0.1;
    BiquadCoefficients bell, lowPass;
    BiquadState bellStates[2], lowPassStates[2];
};
} // namespace trelka
