#pragma once

#include <array>
#include <vector>

namespace trelka
{
// Kaiser-windowed sinc taps (β 18, 128 taps, in double) for the sub-sample phases −1/512 .. 513/512
// in steps of 1/512: row j delays by (j − 1)/512 of a sample, so row 1 is the whole sample and
// row 513 the next one, and the rows either side let every phase in between be read from four
// neighbours.
using FractionalDelayTable = std::vector<std::array<double, 128>>;

// Builds the table; every phase has unit gain at DC.
FractionalDelayTable fractionalDelayTable();

// The band-limited value of n samples at a position in samples, within −160 dB of the exact
// value for every frequency up to 0.45 fs. Samples outside 0 .. n−1 count as zero, so positions
// more than 64 samples outside the signal read 0.
float readFractional (const float* samples, int n, double position);
} // namespace trelka
