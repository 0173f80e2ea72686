#pragma once

// The closed forms of the bench's two references with a narrow feature at the bottom of the band,
// which the tests hold their readings at 20 Hz to.

#include "references/BiquadDesign.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>

namespace trelka::test
{
struct NarrowFilter
{
    const char* spec;
    trelka::BiquadCoefficients (*design) (double rate);
};

// A notch 2 Hz wide (a bell at 20 Hz, Q 10, -24 dB: its zeros 0.25 Hz from the unit circle) and a
// low-pass resonating there (Q 10: +20 dB, ringing 1.1 s to -60 dB).
inline const NarrowFilter narrowFiltersAt20Hz[] = {
    { "peak:20:10:-24", [] (double rate) { return trelka::makePeakFilter (rate, 20.0, 10.0, -24.0); } },
    { "lowpass:20:10", [] (double rate) { return trelka::makeLowPassFilter (rate, 20.0, 10.0); } },
};

struct Reading
{
    double levelDb, phaseDeg, groupDelayMs;
};

// The filter's level, phase and group delay (the delay of its zeros less that of its poles) at hz.
inline Reading theoryAt (const NarrowFilter& filter, double rate, double hz)
{
    const auto design = filter.design (rate);
    const auto at = [&] (double f) { return design.response (f, rate); };
    const auto pi = juce::MathConstants<double>::pi;
    const auto step = 0.0001;
    return { 20.0 * std::log10 (std::abs (at (hz))),
             std::arg (at (hz)) * 180.0 / pi,
             -std::arg (at (hz + step) / at (hz - step)) / (2.0 * pi * 2.0 * step) * 1000.0 };
}
} // namespace trelka::test
