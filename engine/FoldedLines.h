#pragma once

#include "engine/Spectrum.h"

#include <utility>
#include <vector>

namespace trelka
{
// The lines a distorting device adds to a stepped sine or a pair of tones that a reading of the
// spectrum does not read: its products p·f1 + q·f2 (q = 0 for one sine) of orders above the
// highest it reads, in the band or folded back from above Nyquist (known from the tones, the order
// and the sample rate). Where one stands within reach of a reading (its band and its own main
// lobe), the reading holds it too.
//
// How loud such a product can be is learned from the lines that can be read: those that stand
// alone in the spectrum, clear of the products the analysis reads (and, for a sine, of every lower
// order's), and, for a sine, the harmonics it reads; each counts 20 dB above the noise and above
// the float noise of the arithmetic. A
// device's products fall with their order at least as fast as 1/order (a jump in its output, as a
// hard clip's corner comes close to, gives 1/order; anything smoother falls faster), so a product
// of order o can be as loud as amplitude × order of a line read beside it, over o. For a sine,
// each order whose product lands where it cannot be read is given the most of the two readable
// orders on either side of it (two, for a device that makes odd or even orders only); a pair's
// products of one order land in many places, and any can be as loud as the largest amplitude ×
// order among those standing alone. Past the orders looked at, from the largest among the upper
// half of them, falling by the power of the order that led there from the lower half: a smooth
// device whose products have died away there makes none beyond. A device that makes no product
// past those read (a polynomial, a gain) shows none, and nothing reaches its readings.
class FoldedLines
{
public:
    // f2 is 0 for a single sine; `highestRead` the highest order the analysis reads (every in-band
    // harmonic for a sine, 3 or 4 for the two-tone tests), whose products are not counted here;
    // `arithmetic` the amplitude the device's arithmetic works at (see arithmeticLevelDb), under
    // whose float noise nothing counts. For a sine, `harmonics` holds what the analysis read of
    // each order up to highestRead (index = order, amplitudes; 0 and 1 unused).
    FoldedLines (const Spectrum& spectrum, double f1, double f2, int highestRead, double arithmetic,
                 const std::vector<double>& harmonics = {});

    // Whether a product of order above highestRead, at the most it can be, stands within reach
    // of `hz` no more than 20 dB under `reading` (an amplitude) and above the noise there; also
    // when products that strong go on past the highest order checked (4096, or 2^20 for a sine).
    // A reading under the float noise is none: nothing there makes it what the arithmetic does.
    // With `longer` above 1, whether it would in a block that many times longer, whose reach is
    // that much narrower: with the products, the noise and the reading as they are here (a longer
    // block's are no higher, and a lower threshold reaches only more), so a reading still reached
    // there cannot be read away from its folded lines in such a block.
    bool reaches (double hz, double reading, double longer = 1.0) const;

    // The shortest block, 2 or 4 times this one's, that would read `hz` away from the lines that
    // reach it here; 0 where neither would.
    int longerBlockThatReads (double hz, double reading) const;

    // For a sine: the nearest frequency within `share` of f1 (either side) at which no product up
    // to the orders looked at that can stand above the noise (and the float noise) would reach a
    // harmonic read here, in a block as long as this one's; 0 where none is (they lie too
    // densely), and for a pair of tones.
    double clearFrequencyNear (double share) const;

private:
    // The most a product of this order can be, as an amplitude.
    double potential (double order) const;
    // The same from the orders learned from, for an order above them.
    double extrapolated (double order) const;

    const Spectrum& spectrum;
    double f1, f2;
    int highestRead;
    int scannedOrders = 0;  // the highest order learned from
    double reach = 0.0;     // Hz
    double noise = 0.0;     // amplitude of the noise in a band
    double arithmetic = 0.0;
    double strongest = 0.0; // amplitude × order of the loudest line learned from
    // The loudest amplitude × order of each half of the orders learned from, and its order.
    std::pair<double, int> lowerHalf { 0.0, 0 }, upper { 0.0, 0 };
    // For a sine, the most each order's product can be (amplitude), up to scannedOrders.
    std::vector<double> sinePotential;
};
} // namespace trelka
