/*
 * Soft-clips each sample along a tanh curve whose drive is refreshed once per block, with no
 * memory from sample to sample.
 */
#include "references/TanhReference.h"

#include <algorithm>
#include <cmath>

namespace trelka
{
TanhReference::TanhReference (const juce::String& spec, double drive)
    : ReferenceProcessor ("tanh", "Reference Tanh", spec)
{
    driveParameter = addReferenceParameter ("drive", "Drive", {}, { 0.01f, 20.0f, 0.0f, 0.4f }, static_cast<float> (drive));
}

double TanhReference::processSample (int, double x)
{
    return std::tanh (d * x) / d;
}

void TanhReference::updateParameters()
{
    // The floor keeps d above zero, since processSample divides by it.
    d = std::max (0.01, static_cast<double> (driveParameter->getPlainValue()));
}
} // namespace trelka
