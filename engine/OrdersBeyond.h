#pragma once

#include "engine/EssPlan.h"

#include <vector>

namespace trelka::detail
{
// The products of the orders above those a sweep reads: each folds back from above Nyquist and,
// deconvolved, can land in a harmonic's window. How loud one can be is learned from the orders
// read, per parity (a device that makes odd orders only makes no even product): a device's
// products fall with their order at least as fast as 1/order (a jump in its output, as a hard
// clip's corner comes close to, gives 1/order; anything smoother falls faster), so past the two
// highest orders of a parity read, they fall by the power of the order that led from the lower of
// the two to the higher. Where the higher lies in the float noise the device makes none of that
// parity past the lower (a polynomial), and where only one order of it is read none is known.
// Where the higher reads louder than the lower, what those windows hold is no fall of orders but
// another parity's products folded into them (an odd curve's, in its even windows), and none of
// this parity is known either.
class OrdersBeyond
{
public:
    // `loudest`: each order read (index = order, up to the plan's highest) at its loudest against
    // what passes a product where it lands (the device's response at the order's own frequency,
    // or the fundamental), an amplitude ratio.
    OrdersBeyond (const EssPlan& plan, const std::vector<double>& loudest);

    // The most a product of an order above the plan's highest can read as in order k's window at
    // hz (the harmonic's own frequency), against what passes it there. A folded product is not the
    // sweep's chirp: it passes hz as fast as its order times the sweep's frequency moves, not hz,
    // and the deconvolution spreads it by the square root of how much faster.
    double reaching (int k, double hz) const;

private:
    // The most a product of this order can be, against the fundamental.
    double potential (long order) const;

    const EssPlan& plan;
    struct Anchor
    {
        double value = 0.0; // amplitude × order of the highest order read of this parity
        long order = 0;
        double power = 0.0; // the fall beyond it, by the power of the order
    };
    Anchor anchors[2]; // even, odd
};
} // namespace trelka::detail
