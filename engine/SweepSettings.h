#pragma once

namespace trelka
{
// What a frequency-response measurement plays. Every caller starts from these defaults (the long
// linear sweep) and sets what its measurement needs.
struct SweepSettings
{
    double startHz = 10.0;           // raised to 1 Hz, lowered to endHz / 8
    double endHz = 0.0;              // 0 or less: min(22000, 0.475 fs); never above 0.49 fs
    double seconds = 4.0;            // wanted duration; the plan rounds and may lengthen it
    double levelDb = -18.0;          // peak level, dBFS
    int harmonics = 1;               // highest order measured, 1 .. 9
    double tailSeconds = 0.5;        // recorded after the sweep
    double minWindowSeconds = 0.06;  // shortest window after each harmonic's response
    bool keepPreRinging = true;      // keep the reported latency plus 2 ms before the peak
    double preSilenceSeconds = 0.25; // played before the sweep
    double impulseSeconds = 0.0;     // impulse response kept for decay analysis; 0 keeps none
    // Read the linear response over a window as long as the device rings and at bins as fine as its
    // narrowest feature (the refined response); off, over the plan's own window and bins, for a
    // quick sweep and one that only looks for the latency.
    bool windowFollowsRing = true;
};

// The highest harmonic order of a refined harmonics sweep, on the screen and in the report alike,
// so that both count the same orders in a THD.
inline constexpr int refinedHarmonicOrders = 9;
} // namespace trelka
