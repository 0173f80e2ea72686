#pragma once

#include "references/ReferenceProcessor.h"

namespace trelka
{
// A plain gain: flat response, no distortion.
class GainReference final : public ReferenceProcessor
{
public:
    GainReference (const juce::String& spec, double gainDb);

protected:
    double processSample (int channel, double x) override;
    void updateParameters() override;

private:
    ReferenceParameter* gainParameter = nullptr;
    double gain = 1.0;
};
} // namespace trelka
