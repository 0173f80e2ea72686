/*
 * Sends each sample through a bell, a quadratic and a low-pass, with separate filter states for
 * each channel.
 */
#include "references/HammersteinReference.h"

#include "references/BiquadDesign.h"

namespace trelka
{
HammersteinReference::HammersteinReference (const juce::String& spec)
    : ReferenceProcessor ("hammer", "Reference Filter-Poly-Filter", spec)
{
}

double HammersteinReference::processSample (int channel, double x)
{
    const auto v = bellStates[channel].process (bell, x);
    // A sine of amplitude A in v gains a second harmonic of 0.05 * A², so tones near the bell's 3
    // kHz centre distort more.
    const auto u = v + quadratic * v * v;
    return lowPassStates[channel].process (lowPass, u);
}

void HammersteinReference::resetState()
{
    for (int c = 0; c < 2; ++c)
    {
        bellStates[c].clear();
        lowPassStates[c].clear();
    }
}

void HammersteinReference::prepareState (double newSampleRate, int)
{
    bell = makePeakFilter (newSampleRate, 3000.0, 1.0, 12.0);
    lowPass = makeLowPassFilter (newSampleRate, 8000.0, 0.7071);
}
} // namespace trelka
