/*
 * Limits each sample to the range from -t to t, with t taken from the threshold parameter.
 */
#include "references/ClipReference.h"

#include <algorithm>

namespace trelka
{
ClipReference::ClipReference (const juce::String& spec, double threshold)
    : ReferenceProcessor ("clip", "Reference Hard Clip", spec)
{
    thresholdParameter = addReferenceParameter ("threshold", "Threshold", {}, { 0.001f, 1.0f, 0.0f, 0.5f },
                                                static_cast<float> (threshold));
}

double ClipReference::processSample (int, double x)
{
    // With t at 0.5, 0.8 becomes 0.5 and -0.8 becomes -0.5. A NaN fails both comparisons and comes
    // out as t.
    return x < -t ? -t : std::min (t, x);
}

void ClipReference::updateParameters()
{
    t = std::max (0.001, static_cast<double> (thresholdParameter->getPlainValue()));
}
} // namespace trelka
