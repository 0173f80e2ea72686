#pragma once

#include "engine/BiquadCoefficients.h"

namespace trelka
{
// The RBJ designs the references and the analyser's own theory share. A design frequency at
// or above Nyquist would put a pole outside the unit circle, so both keep it at 0.49 of the
// sample rate at most.

// The peaking equaliser ("bell"): gain in dB at the centre frequency, unity far from it.
BiquadCoefficients makePeakFilter (double sampleRate, double frequency, double q, double gainDb);

// The second-order low-pass: unity at DC, gain q at the cut-off, zero at Nyquist.
BiquadCoefficients makeLowPassFilter (double sampleRate, double frequency, double q);

// The second-order high-pass: zero at DC, gain q at the cut-off, unity at Nyquist.
BiquadCoefficients makeHighPassFilter (double sampleRate, double frequency, double q);

// The highest frequency a design uses at this sample rate.
double highestDesignFrequency (double sampleRate);
} // namespace trelka
