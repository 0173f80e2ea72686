#pragma once

#include "references/ReferenceProcessor.h"

namespace trelka
{
// A hard clipper at ±t, which aliases on purpose.
class ClipReference final : public ReferenceProcessor
{
public:
    ClipReference (const juce::String& spec, double threshold);

protected:
    double processSample (int channel, double x) override;
    void updateParameters() override;

private:
    ReferenceParameter* thresholdParameter = nullptr;
    double t = 0.5;
};
} // namespace trelka
