/*
 * Bends each sample with a cubic polynomial whose two weights come from parameters, keeping
 * nothing between samples.
 */
#include "references/PolyReference.h"

namespace trelka
{
PolyReference::PolyReference (const juce::String& spec, double quadratic, double cubic)
    : ReferenceProcessor ("poly", "Reference Polynomial", spec)
{
    a2Parameter = addReferenceParameter ("a2", "Quadratic", {}, { -1.0f, 1.0f }, static_cast<float> (quadratic));
    a3Parameter = addReferenceParameter ("a3", "Cubic", {}, { -1.0f, 1.0f }, static_cast<float> (cubic));
}

double PolyReference::processSample (int, double x)
{
    // With x = 0.5, a2 = 0.1 and a3 = 0.05 this gives 0.00625 + 0.025 + 0.5 = 0.53125.
    return ((x * a3) * x) * x + ((x * a2) * x + x);
}

void PolyReference::updateParameters()
{
    a2 = a2Parameter->getPlainValue();
    a3 = a3Parameter->getPlainValue();
}
} // namespace trelka
