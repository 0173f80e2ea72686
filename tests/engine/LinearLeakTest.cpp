#include "engine/LinearLeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// Where the device's own linear ring has died away: the own-ring simulation is taken to there and
// no further, so that the higher orders lying near the room's end are never taken for its ring.
namespace
{
// A ring falling 60 dB in `t60` seconds from a peak at `peak`, over a noise floor `floorDb` under
// the peak, `room` seconds long, at 48 kHz.
std::vector<double> ring (double t60, double floorDb, double room, long peak)
{
    constexpr double fs = 48000.0;
    std::vector<double> h ((size_t) (room * fs) + (size_t) peak + 4800, 0.0);
    std::mt19937 random (7);
    std::normal_distribution<double> gauss;
    const auto noise = std::pow (10.0, floorDb / 20.0);
    for (size_t i = 0; i < h.size(); ++i)
    {
        const auto t = (static_cast<double> (i) - static_cast<double> (peak)) / fs;
        h[i] = noise * gauss (random) + (t >= 0.0 ? std::pow (10.0, -3.0 * t / t60) * gauss (random) : 0.0);
    }
    return h;
}

TEST (LinearLeak, TheRingEndsWhereItReachesItsFloor)
{
    constexpr double fs = 48000.0;
    struct Case
    {
        double t60, floorDb, room;
        double lowest, highest; // where it is said to end, s (0: still ringing at the room's end)
    };
    // The ring reaches 10 dB over its floor at t60 · (-floorDb - 10) / 60 (the floor's 5 ms steps
    // vary by a few dB, the quietest lowest).
    const Case cases[] = {
        { 0.01, -120.0, 1.0, 0.015, 0.03 },   // 110 dB down at 18 ms
        { 0.3, -90.0, 2.0, 0.35, 0.45 },      // 80 dB down at 0.4 s
        { 6.0, -150.0, 2.0, 0.0, 0.0 },       // still 20 dB over the floor at the room's end
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t60);
        const long peak = 2400;
        const auto h = ring (c.t60, c.floorDb, c.room, peak);
        const auto ended = static_cast<double> (trelka::detail::ringEnd (h, peak, static_cast<long> (c.room * fs), fs)) / fs;
        EXPECT_GE (ended, c.lowest);
        EXPECT_LE (ended, c.highest);
    }
}
} // namespace
