#pragma once

#include "references/BiquadState.h"
#include "references/ReferenceProcessor.h"

namespace trelka
{
// An RBJ bell or low-pass, computed in double precision.
class BiquadReference final : public ReferenceProcessor
{
public:
    enum Type
    {
        bell = 0,
        lowPass = 1
    };

    // The gain is ignored for the low-pass, which has no gain parameter.
    BiquadReference (const juce::String& spec, int type, double frequency, double q, double gainDb);

protected:
    double processSample (int channel, double x) override;
    void resetState() override;
    void prepareState (double newSampleRate, int maximumBlockSize) override;
    void updateParameters() override;

private:
    const int type;
    ReferenceParameter* frequencyParameter = nullptr;
    ReferenceParameter* qParameter = nullptr;
    ReferenceParameter* gainParameter = nullptr;
    float lastFrequency = 0.0f, lastQ = 0.0f, lastGain = 0.0f;
    BiquadCoefficients coefficients;
    BiquadState states[2];
};
} // namespace trelka
