/*
 * Multiplies each sample by one linear factor, which updateParameters derives from the gain
 * parameter in dB.
 */
#include "references/GainReference.h"

#include <cmath>

namespace trelka
{
GainReference::GainReference (const juce::String& spec, double gainDb)
    : ReferenceProcessor ("gain", "Reference Gain", spec)
{
    gainParameter = addReferenceParameter ("gain", "Gain", "dB", { -60.0f, 24.0f }, static_cast<float> (gainDb));
}

double GainReference::processSample (int, double x)
{
    return x * gain;
}

void GainReference::updateParameters()
{
    // -6 dB gives about 0.5, and the lowest setting, -60 dB, gives 0.001, not silence.
    gain = std::pow (10.0, gainParameter->getPlainValue() / 20.0);
}
} // namespace trelka
