#pragma once

#include "engine/Device.h"

#include <vector>

namespace trelka
{
// The least level the step envelope reads, dB: a window with no output at all.
inline constexpr double envelopeFloorDb = -200.0;

// The gain of a device over time around an upward and a downward level step of a sine.
struct AttackRelease
{
    double freqHz = 0.0;
    double lowDb = 0.0;
    double highDb = 0.0;
    double stepUpSeconds = 0.0;   // from the start of the stimulus
    double stepDownSeconds = 0.0;
    std::vector<double> envelopeMs; // centre of each envelope window, ms from the start
    std::vector<double> envelopeDb; // output over input power in the window, ≥ −200; NaN on silent input
    double lowGainDb = 0.0;         // before the upward step
    double highGainDb = 0.0;        // at the end of the high part
    double finalGainDb = 0.0;       // over the last 0.5 s
    double attack63Ms = -1.0;
    double attack90Ms = -1.0;
    double release63Ms = -1.0;
    double release90Ms = -1.0;
    // False when the gain still moved at the end of a part around the step at the longest the
    // part may last; that step's times are then not measured (−1).
    bool attackSettled = true;
    bool releaseSettled = true;
};

// One second at lowDb, highSeconds at highDb, lowSeconds at lowDb again, with abrupt steps; a part
// in which the gain has not settled by its end is played longer (up to 20 s) and the whole rendered
// again. The gain is followed over two periods every 0.5 ms; attack and release are the times to
// 63.2 % and 90 % of each gain change.
AttackRelease measureAttackRelease (Device& device, double freqHz, double lowDb, double highDb,
                                    double highSeconds, double lowSeconds, int channel);
} // namespace trelka
