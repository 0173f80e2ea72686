#pragma once

#include "references/ReferenceProcessor.h"

namespace trelka
{
// A tanh saturator scaled to unity slope at zero: y = tanh(d·x) / d.
class TanhReference final : public ReferenceProcessor
{
public:
    TanhReference (const juce::String& spec, double drive);

protected:
    double processSample (int channel, double x) override;
    void updateParameters() override;

private:
    ReferenceParameter* driveParameter = nullptr;
    double d = 1.0;
};
} // namespace trelka
