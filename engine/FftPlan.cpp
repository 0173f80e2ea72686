/*
 * Builds the cosine and sine tables for the complex and real transforms. A plan holds either one
 * set of passes for the whole size or, when split, one set for the columns, one for the rows and
 * the factors applied between them. The constructors fill everything, and sizes must be powers of
 * two.
 */
#include "engine/FftPlan.h"

#include <cmath>
#include <numbers>

namespace trelka::detail
{
std::complex<double> twiddle (size_t j, size_t n)
{
    // Keeps the angle within one turn, as a large j would cost precision: j = 9 with n = 8 gives
    // the angle of j = 1.
    const auto reduced = j < n ? j : j % n;
    const auto angle = -2.0 * std::numbers::pi * static_cast<double> (reduced) / static_cast<double> (n);
    return { std::cos (angle), std::sin (angle) };
}

FftPasses::FftPasses (size_t n)
    : size (n)
{
    // Sized once and each twiddle worked out once: a table of 2^20 points is 16 MB.
    size_t count = 0;
    for (auto len = n; len >= 4; len /= 4)
        count += 6 * (len / 4);
    twiddles.resize (count);

    auto len = n;
    size_t filled = 0;
    for (; len >= 4; len /= 4)
    {
        const auto quarter = len / 4;
        offsets.push_back (filled);
        for (size_t r = 1; r <= 3; ++r)
        {
            auto* real = twiddles.data() + filled;
            auto* imaginary = real + quarter;
            for (size_t p = 0; p < quarter; ++p)
            {
                const auto w = twiddle (r * p, len);
                real[p] = w.real();
                imaginary[p] = w.imag();
            }
            filled += 2 * quarter;
        }
    }
    // Dividing by 4 ends at 1 for an even log2 and at 2 for an odd one: 16 goes to 4 and 1, 8 goes
    // to 2.
    endsWithRadix2 = len == 2;
}

FftPlan::FftPlan (size_t n, size_t largestWhole)
    : size (n)
{
    if (n <= largestWhole || n < smallestSplit)
    {
        whole = FftPasses (n);
        // rows stays 0 here, which is what isSplit() goes by.
        return;
    }

    // 16 to 64 times as many columns as rows, so that the transposed stores of a row land close
    // together, and rows of at most 8192 points, which fit the L2 cache with their pass buffers.
    rows = 1;
    // For 2^21 points rows stops at 256, as 64 · 256² exceeds n, which leaves 8192 columns.
    while (64 * rows * rows <= n || n / rows > largestRow)
        rows *= 2;
    columns = n / rows;
    columnPasses = FftPasses (rows);
    rowPasses = FftPasses (columns);

    laneTwiddles.resize (rows * 2 * columnBatch);
    for (size_t k = 0; k < rows; ++k)
    {
        for (size_t l = 0; l < columnBatch; ++l)
        {
            const auto w = twiddle (k * l, n);
            laneTwiddles[k * 2 * columnBatch + l] = w.real();
            laneTwiddles[k * 2 * columnBatch + columnBatch + l] = w.imag();
        }
    }

    // Divides exactly, as columns is a power of two no smaller than 128. For 256 × 8192 the two
    // tables take 4096 + 524288 doubles, where a factor per point would take 4194304.
    const auto batches = columns / columnBatch;
    batchTwiddles.resize (batches * rows * 2);
    for (size_t b = 0; b < batches; ++b)
    {
        for (size_t k = 0; k < rows; ++k)
        {
            const auto w = twiddle (k * b * columnBatch, n);
            batchTwiddles[(b * rows + k) * 2] = w.real();
            batchTwiddles[(b * rows + k) * 2 + 1] = w.imag();
        }
    }
}

RealFftTwiddles::RealFftTwiddles (const std::vector<std::complex<double>>& twiddles)
    : re (twiddles.size()), im (twiddles.size())
{
    for (size_t j = 0; j < twiddles.size(); ++j)
    {
        re[j] = twiddles[j].real();
        im[j] = twiddles[j].imag();
    }
}
} // namespace trelka::detail
