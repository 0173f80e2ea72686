#pragma once

#include <array>
#include <vector>

namespace trelka
{
// Kaiser-windowed sinc taps (β 9, 64 taps) for 1025 sub-sample phases; phase j delays by j/1024
// of a sample, and the last phase equals the first moved by one whole sample, so interpolating
// between neighbouring phases never runs off the table.
using FractionalDelayTable = std::vector<std::array<float, 64>>;

// Builds the table; every phase has unit gain at DC.
FractionalDelayTable fractionalDelayTable();

// The band-limited value of n samples at a position in samples. Samples outside 0 .. n−1 count as
// zero, so positions more than 32 samples outside the signal read 0.
float readFractional (const float* samples, int n, double position);
} // namespace trelka
