#pragma once

#include "references/ReferenceProcessor.h"

#include <vector>

namespace trelka
{
// A pure delay of N samples, reported as latency.
class DelayReference final : public ReferenceProcessor
{
public:
    // Lengths below 1 become 1, above maxDelaySamples that maximum. Throws std::bad_alloc when
    // the delay lines cannot be allocated.
    DelayReference (const juce::String& spec, int samples);

protected:
    double processSample (int channel, double x) override;
    void resetState() override;

private:
    const int length;
    std::vector<double> rings[2];
    unsigned positions[2] = { 0, 0 };
};
} // namespace trelka
