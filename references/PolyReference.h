#pragma once

#include "references/ReferenceProcessor.h"

namespace trelka
{
// A memoryless polynomial y = x + a2·x² + a3·x³: exact second and third harmonics.
class PolyReference final : public ReferenceProcessor
{
public:
    PolyReference (const juce::String& spec, double a2, double a3);

protected:
    double processSample (int channel, double x) override;
    void updateParameters() override;

private:
    ReferenceParameter* a2Parameter = nullptr;
    ReferenceParameter* a3Parameter = nullptr;
    double a2 = 0.0, a3 = 0.0;
};
} // namespace trelka
