#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace trelka::detail
{
// e^(−2πi·j/n), from its own cos and sin: a recurrence would let rounding grow with the size.
std::complex<double> twiddle (size_t j, size_t n);

// The twiddles of a self-sorting (Stockham) complex transform of `size` points: radix-4 passes
// while a sub-transform has at least four points, then one radix-2 pass when log2(size) is odd.
// Radix-4 pass i works on sub-transforms of len = size / 4^i points; its twiddles are six rows of
// len / 4 values at offsets[i]: the real and imaginary parts of w^p, w^2p and w^3p,
// w = e^(−2πi/len), p = 0 .. len/4 − 1.
struct FftPasses
{
    FftPasses() = default;
    explicit FftPasses (size_t n);

    size_t passCount() const { return offsets.size() + (endsWithRadix2 ? 1 : 0); }

    size_t size = 0;
    std::vector<size_t> offsets;
    bool endsWithRadix2 = false;
    std::vector<double> twiddles;
};

// The tables of the fast complex transform of `size` points. Up to largestWhole points the
// passes run over the whole array: each pass streams through it in order, which the processor's
// prefetching serves well while the work space (32 bytes a point) stays in the last-level cache.
// Larger transforms are split into rows × columns (the point at row r, column c is
// r · columns + c): transforms down the columns, eight columns at a time, then the twiddles
// e^(−2πi·k·c/size), then transforms along the rows, stored transposed, so that every pass works
// on data that fits the cache. Measured on a processor with 1 MB of L2 and 32 MB of L3 cache per
// core complex, the whole-array passes are faster up to 2^20 points and the split beyond.
struct FftPlan
{
    static constexpr size_t defaultLargestWhole = size_t { 1 } << 20;

    // largestWhole other than the default serves the tests, which check the split at small sizes.
    explicit FftPlan (size_t n, size_t largestWhole = defaultLargestWhole);

    bool isSplit() const { return rows > 0; }

    static constexpr size_t smallestSplit = size_t { 1 } << 10; // at least 8 rows of 128 points
    static constexpr size_t largestRow = size_t { 1 } << 13;
    static constexpr size_t columnBatch = 8;

    size_t size = 0;
    FftPasses whole;              // when not split
    size_t rows = 0, columns = 0; // when split
    FftPasses columnPasses, rowPasses;

    // The twiddle of row k and column c = b · 8 + l is batchTwiddles(b, k) · laneTwiddles(k, l):
    // laneTwiddles holds per row k the real parts of its 8 lanes, then their imaginary parts;
    // batchTwiddles holds per batch b and row k one (real, imaginary) pair.
    std::vector<double> laneTwiddles;
    std::vector<double> batchTwiddles;
};

// A real transform's twiddles (e^(−2πik/n), k = 0 .. n/2) as two rows, real and imaginary parts.
struct RealFftTwiddles
{
    explicit RealFftTwiddles (const std::vector<std::complex<double>>& twiddles);

    std::vector<double> re, im;
};
} // namespace trelka::detail
