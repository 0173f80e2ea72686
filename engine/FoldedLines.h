#pragma once

#include "engine/Spectrum.h"

namespace trelka
{
// The lines a distorting device adds to a stepped sine or a pair of tones that a reading of the
// spectrum does not read: its products p·f1 + q·f2 (q = 0 for one sine) of orders above the
// highest it reads, in the band or folded back from above Nyquist (known from the tones, the order
// and the sample rate). Where one stands within reach of a reading (its band and its own main
// lobe), the reading holds it too.
//
// How loud such a product can be is learned from those that stand alone in the spectrum, clear of
// the products the analysis reads, 20 dB above the noise and above -140 dB of the tones (where a
// float's arithmetic already errs): a device's products fall with their
// order at least as fast as 1/order (a jump in its output, as a hard clip's corner comes close to,
// gives 1/order; anything smoother falls faster), so a product of order o can be as loud as the
// largest amplitude × order among them, over o. Past the orders looked at, from the largest among
// the upper half of them only: a smooth device whose products have died away there makes none
// beyond. A device that makes no product of those orders (a polynomial, a gain) shows none, and
// nothing reaches its readings.
class FoldedLines
{
public:
    // f2 is 0 for a single sine; `highestRead` the highest order the analysis reads (every in-band
    // harmonic for a sine, 3 or 4 for the two-tone tests), whose products are not counted here;
    // `tone` the amplitude of the (stronger) tone.
    FoldedLines (const Spectrum& spectrum, double f1, double f2, int highestRead, double tone);

    // Whether a product of order above highestRead, at the most it can be, stands within reach
    // of `hz` no more than 20 dB under `reading` (an amplitude) and above the noise there; also
    // when products that strong go on past the highest order checked (4096, or 2^20 for a sine).
    // A reading 140 dB under the tone is none: nothing there makes it what the arithmetic does.
    // With `longer` above 1, whether it would in a block that many times longer, whose reach is
    // that much narrower: with the products, the noise and the reading as they are here (a longer
    // block's are no higher, and a lower threshold reaches only more), so a reading still reached
    // there cannot be read away from its folded lines in such a block.
    bool reaches (double hz, double reading, double longer = 1.0) const;

    // The shortest block, 2 or 4 times this one's, that would read `hz` away from the lines that
    // reach it here; 0 where neither would.
    int longerBlockThatReads (double hz, double reading) const;

private:
    // The most a product of this order can be, as an amplitude.
    double potential (double order) const;

    const Spectrum& spectrum;
    double f1, f2;
    int highestRead;
    int scannedOrders = 0;  // the highest order learned from
    double reach = 0.0;     // Hz
    double noise = 0.0;     // amplitude of the noise in a band
    double tone = 0.0;
    double strongest = 0.0; // amplitude × order of the loudest lone product
    double strongestHigh = 0.0; // the same among the upper half of the orders learned from
};
} // namespace trelka
