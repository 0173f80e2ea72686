/*
 * Checks the engine's transforms against two independent references: a direct evaluation of the
 * DFT sum for small sizes, and a plain radix-2 implementation for large ones. Seeded noise goes
 * through the references, through the shared and directly built transform objects, and through the
 * kernels at each available instruction-set level, and the results must agree to about 1e-12.
 * Further tests use signals with a known spectrum, inputs of the wrong length, and threads that
 * start together. Throughout, the forward direction is unscaled and the inverse divides by the
 * size, so that one after the other gives back the input.
 */
#include "engine/Fft.h"
#include "engine/FftKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace
{
using Complex = std::complex<double>;

std::vector<double> randomSignal (size_t n, unsigned seed)
{
    // The seed alone determines the signal, so a failing size can be rerun with the same samples.
    // Tests that need two unrelated signals must pass different seeds.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = uniform (generator);
    return x;
}

// The definition itself, with the angle reduced modulo n so that large k·t lose nothing.
std::vector<Complex> directDft (const std::vector<Complex>& x, bool inverse)
{
    const auto n = x.size();
    std::vector<Complex> result (n);
    // The forward transform turns clockwise, with a negative exponent, and the inverse the other
    // way.
    const auto sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n; ++k)
    {
        Complex sum = 0.0;
        for (size_t t = 0; t < n; ++t)
            sum += x[t] * std::polar (1.0, sign * 2.0 * std::numbers::pi * static_cast<double> ((k * t) % n) / static_cast<double> (n));
        // Only the inverse is scaled: four ones transform to 4 in bin 0, and the inverse divides
        // its sum by 4 to return to ones.
        result[k] = inverse ? sum / static_cast<double> (n) : sum;
    }
    return result;
}

// Reference for real input. The upper bins of a real signal are the conjugates of the lower ones,
// so only n/2 + 1 are kept: five for n = 8, one for n = 1. Samples past n are dropped and absent
// ones count as zero.
std::vector<Complex> directRealDft (const std::vector<double>& x, size_t n)
{
    std::vector<Complex> padded (n);
    for (size_t t = 0; t < std::min (n, x.size()); ++t)
        padded[t] = x[t];
    auto full = directDft (padded, false);
    full.resize (n / 2 + 1);
    return full;
}

// An absolute error, suited to small sizes where the values stay moderate. The length of a sets
// the range, so b must be at least as long.
double maxDifference (const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

// The largest difference relative to the largest reference value.
template <class Value>
double relativeDifference (const std::vector<Value>& ours, const std::vector<Value>& reference)
{
    // std::norm accepts both double and Complex, so one template serves signals and spectra.
    // Working with squares leaves a single square root for the end.
    double worst = 0.0, largest = 0.0; // squared magnitudes
    for (size_t i = 0; i < reference.size(); ++i)
    {
        worst = std::max (worst, std::norm (ours[i] - reference[i]));
        largest = std::max (largest, std::norm (reference[i]));
    }
    // An all-zero reference, as from an empty input, has no scale to divide by, so the absolute
    // difference is returned instead.
    return std::sqrt (largest > 0.0 ? worst / largest : worst);
}

// The plain algorithm the transforms are defined by, as the engine first ran it: bit-reversal
// permutation, radix-2 butterflies with one table of twiddles, and the real transform through a
// complex one of half the size with its separate packing and post-processing.
namespace radix2
{
// Works in place and needs a power of two. Sizes 0 and 1 return at once, since a single point is
// its own transform.
void transform (std::vector<Complex>& data, bool inverse)
{
    const auto n = data.size();
    if (n < 2)
        return;

    // Ends with bits = log2 n, for example 3 for n = 8.
    size_t bits = 0;
    while ((size_t { 1 } << bits) < n)
        ++bits;
    for (size_t i = 0; i < n; ++i)
    {
        // Writes the low bits of i in reverse order: for n = 8, i = 1 (001) becomes j = 4 (100),
        // and i = 3 (011) becomes 6 (110).
        size_t j = 0;
        for (size_t b = 0; b < bits; ++b)
            j |= ((i >> b) & 1) << (bits - 1 - b);
        // Reversal pairs i with j in both directions, so the exchange happens only from the
        // smaller index. Without the test each pair would be swapped twice and end where it began.
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Half a turn of factors is enough, because the butterfly gets the other half by subtracting.
    std::vector<Complex> twiddles (n / 2);
    for (size_t j = 0; j < n / 2; ++j)
        twiddles[j] = std::polar (1.0, -2.0 * std::numbers::pi * static_cast<double> (j) / static_cast<double> (n));

    // Each stage joins neighbouring transforms of len / 2 points into transforms of len points, so
    // the lengths must grow from 2 to n.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        // The table is made for length n, and shorter stages skip through it. With n = 8 and len =
        // 4 the stride is 2, so entries 0 and 2 are used, which are 1 and -i.
        const auto stride = n / len, h = len / 2;
        for (size_t s = 0; s < n; s += len)
        {
            for (size_t j = 0; j < h; ++j)
            {
                const auto w = inverse ? std::conj (twiddles[j * stride]) : twiddles[j * stride];
                const auto t = data[s + j + h] * w;
                // The upper element is written first because both results need the old data[s +
                // j], which the next line overwrites.
                data[s + j + h] = data[s + j] - t;
                data[s + j] = data[s + j] + t;
            }
        }
    }

    // The scaling is applied once after all stages, not within the butterflies.
    if (inverse)
        for (auto& v : data)
            v /= static_cast<double> (n);
}

Complex postTwiddle (size_t k, size_t n)
{
    return std::polar (1.0, -2.0 * std::numbers::pi * static_cast<double> (k) / static_cast<double> (n));
}

std::vector<Complex> forward (const std::vector<double>& x, size_t n)
{
    // Reads any index: positions past the input or past n give zero, which provides both the
    // padding and the truncation.
    const auto sample = [&] (size_t t) { return t < std::min (x.size(), n) ? x[t] : 0.0; };
    // Sizes 1 and 2 are written out directly. For n = 2 the bins are the sum and the difference of
    // the samples; for n = 1 the only bin is the sample itself.
    if (n <= 3)
    {
        std::vector<Complex> out (n / 2 + 1);
        out[0] = sample (0) + (n >= 2 ? sample (1) : 0.0);
        if (n >= 2)
            out[1] = sample (0) - sample (1);
        return out;
    }

    // Even samples become real parts and odd samples imaginary parts, so one complex transform of
    // half the size handles both sequences.
    const auto m = n / 2;
    std::vector<Complex> z (m);
    for (size_t j = 0; j < m; ++j)
        z[j] = { sample (2 * j), sample (2 * j + 1) };
    transform (z, false);

    std::vector<Complex> out (m + 1);
    for (size_t k = 0; k <= m; ++k)
    {
        // The modulo lets bin 0 of z serve both ends: k = 0 and k = m each pair z[0] with its own
        // conjugate.
        const auto a = z[k % m], b = std::conj (z[(m - k) % m]);
        // The half sum is the spectrum of the even samples, the half difference times -i that of
        // the odd ones, and the twiddle accounts for their offset of one sample. For 1, 2, 3, 4,
        // z[0] is 4 + 6i, giving 4 and 6: bin 0 is 4 + 6 = 10, and bin 2, with twiddle -1, is 4 -
        // 6 = -2.
        out[k] = (a + b) * 0.5 + postTwiddle (k, n) * ((a - b) * Complex (0.0, -0.5));
    }
    return out;
}

// Undoes forward and expects n/2 + 1 bins, except that n = 1 reads just the first.
std::vector<double> inverse (const std::vector<Complex>& bins, size_t n)
{
    if (n <= 3)
    {
        if (n == 1)
            return { bins[0].real() };
        return { (bins[0].real() + bins[1].real()) * 0.5, (bins[0].real() - bins[1].real()) * 0.5 };
    }

    const auto m = n / 2;
    std::vector<Complex> z (m);
    for (size_t k = 0; k < m; ++k)
    {
        // The first and last bins of a real signal have no imaginary part, so whatever is stored
        // there is discarded before the two are combined.
        const auto a = k == 0 ? Complex (bins[0].real(), 0.0) : bins[k];
        const auto b = k == 0 ? Complex (bins[m].real(), 0.0) : bins[m - k];
        // Separates the even and odd spectra again. With 10 and -2 as the end bins, k = 0 gives 4
        // and 6, which repack to the 4 + 6i that forward started from.
        const auto even = (a + std::conj (b)) * 0.5;
        const auto odd = (a - std::conj (b)) * std::conj (postTwiddle (k, n)) * 0.5;
        z[k] = even + Complex (0.0, 1.0) * odd;
    }
    // This divides by m only; the factors of one half above make up the rest of the division by n.
    transform (z, true);

    std::vector<double> x (n);
    for (size_t k = 0; k < m; ++k)
    {
        x[2 * k] = z[k].real();
        x[2 * k + 1] = z[k].imag();
    }
    return x;
}
} // namespace radix2

// The fast transforms at one instruction-set level, called directly so that every level this
// processor has is checked, not just the one the engine picks. A largestWhole below the
// default splits transforms that the engine would run whole.
struct LevelledTransforms
{
    // The real transforms run on a complex plan of n / 2 points, kept at one or more so that n = 1
    // still has a plan. Both plans receive the same limit, so lowering it affects real and complex
    // transforms alike.
    explicit LevelledTransforms (size_t n, size_t largestWhole = trelka::detail::FftPlan::defaultLargestWhole)
        : size (n),
          half (std::max<size_t> (1, n / 2), largestWhole),
          twiddles ([n]
                    {
                        // Holds one factor per real bin, both ends included: n = 8 gives five
                        // entries, for k = 0 to 4.
                        std::vector<Complex> table;
                        for (size_t k = 0; k <= n / 2; ++k)
                            table.push_back (trelka::detail::twiddle (k, n));
                        return table;
                    }()),
          complex (n, largestWhole)
    {
    }

    std::vector<Complex> forward (const std::vector<double>& x, trelka::SimdLevel level) const
    {
        std::vector<Complex> bins (size / 2 + 1);
        // The true sample count is handed over, so padding and truncation are left to the kernel
        // under test.
        trelka::detail::realForward (half, twiddles, x.data(), x.size(), bins.data(), level);
        return bins;
    }

    // The bins are taken by value because the kernel gets a pointer to modifiable data. The same
    // reference spectrum can then be passed in again for the next level.
    std::vector<double> inverse (std::vector<Complex> bins, trelka::SimdLevel level) const
    {
        std::vector<double> x (size);
        trelka::detail::realInverse (half, twiddles, bins.data(), x.data(), level);
        return x;
    }

    // The kernel works in place on the by-value copy, which leaves the caller's input unchanged
    // for further levels and directions.
    std::vector<Complex> transform (std::vector<Complex> data, bool inverse, trelka::SimdLevel level) const
    {
        trelka::detail::complexTransform (complex, data.data(), inverse, level);
        return data;
    }

    size_t size;
    trelka::detail::FftPlan half;
    trelka::detail::RealFftTwiddles twiddles;
    trelka::detail::FftPlan complex;
};

const char* nameOf (trelka::SimdLevel level)
{
    // Every level other than avx2 is reported as portable, so a new level needs its own case here
    // to be recognisable in failure messages.
    return level == trelka::SimdLevel::avx2 ? "AVX2" : "portable";
}

std::vector<Complex> randomComplex (size_t n, unsigned seed)
{
    // Neighbouring seeds keep the real and imaginary parts different. Equal parts could hide a
    // mistake that exchanges them.
    const auto re = randomSignal (n, seed), im = randomSignal (n, seed + 1);
    std::vector<Complex> z (n);
    for (size_t i = 0; i < n; ++i)
        z[i] = { re[i], im[i] };
    return z;
}

TEST (Fft, RoundTripsEveryPowerOfTwoUpTo2To20)
{
    for (size_t n = 1; n <= (size_t { 1 } << 20); n <<= 1)
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, static_cast<unsigned> (n));
        // The comparison is by magnitude, so the element found may be negative, hence the outer
        // abs. Dividing by this peak makes the errors below relative to the signal.
        const auto peak = std::abs (*std::max_element (x.begin(), x.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }));

        const auto& transform = trelka::realFftFor (n);
        std::vector<Complex> bins (n / 2 + 1);
        std::vector<double> back (n);
        transform.forward (x.data(), n, bins.data());
        transform.inverse (bins.data(), back.data());
        double realError = 0.0;
        for (size_t i = 0; i < n; ++i)
            realError = std::max (realError, std::abs (back[i] - x[i]));
        EXPECT_LT (realError / peak, 1e-12);

        const trelka::Fft complexTransform (n);
        std::vector<Complex> z (n);
        // The imaginary part is the signal reversed, which gives complex input without a second
        // random draw.
        for (size_t i = 0; i < n; ++i)
            z[i] = { x[i], x[n - 1 - i] };
        auto data = z;
        complexTransform.transform (data.data(), false);
        complexTransform.transform (data.data(), true);
        EXPECT_LT (maxDifference (data, z) / peak, 1e-12);
    }
}

// Every power of two the engine uses and more: below 16 points (one lane), passes over the whole
// array up to 2^20 complex points, and the rows × columns split beyond, which is also forced at
// every size from its smallest on.
TEST (Fft, AgreesWithTheRadix2AlgorithmAtEveryPowerOfTwoAndLevel)
{
    using trelka::detail::FftPlan;
    for (size_t n = 1; n <= (size_t { 1 } << 21); n <<= 1)
    {
        const auto x = randomSignal (n, static_cast<unsigned> (n) + 17);
        // The references depend on neither level nor splitting, so they are computed once per
        // size, outside the inner loops.
        const auto referenceBins = radix2::forward (x, n);
        const auto z = randomComplex (n, static_cast<unsigned> (n) + 29);
        auto referenceForward = z, referenceInverse = z;
        radix2::transform (referenceForward, false);
        radix2::transform (referenceInverse, true);

        // The second pass, with a limit of 1, requests the split for every size above one point.
        // The expectation below confirms that it really happens from smallestSplit on, so that the
        // pass does not just repeat the whole-array path.
        for (const auto largestWhole : { FftPlan::defaultLargestWhole, size_t { 1 } })
        {
            const LevelledTransforms fast (n, largestWhole);
            EXPECT_EQ (fast.complex.isSplit(), n > largestWhole && n >= FftPlan::smallestSplit) << n;
            for (const auto level : trelka::availableSimdLevels())
            {
                SCOPED_TRACE (testing::Message() << "n " << n << ", " << nameOf (level) << (fast.complex.isSplit() ? ", split" : ""));
                if (n >= 4) // smaller real transforms are not vector work
                {
                    EXPECT_LT (relativeDifference (fast.forward (x, level), referenceBins), 1e-12);
                    // The inverse starts from the reference bins and not from the fast forward
                    // result, so errors in the two directions cannot cancel each other.
                    EXPECT_LT (relativeDifference (fast.inverse (referenceBins, level), radix2::inverse (referenceBins, n)), 1e-12);
                }
                EXPECT_LT (relativeDifference (fast.transform (z, false, level), referenceForward), 1e-12);
                EXPECT_LT (relativeDifference (fast.transform (z, true, level), referenceInverse), 1e-12);
            }
        }

        // The public entry points are checked as well, at whatever level they choose themselves.
        SCOPED_TRACE (testing::Message() << "n " << n << ", shared transform");
        EXPECT_LT (relativeDifference (trelka::forwardRealFft (x, n), referenceBins), 1e-12);
        EXPECT_LT (relativeDifference (trelka::inverseRealFft (referenceBins, n), radix2::inverse (referenceBins, n)), 1e-12);
        auto data = z;
        trelka::Fft (n).transform (data.data(), false);
        EXPECT_LT (relativeDifference (data, referenceForward), 1e-12);
    }
}

// Short input is zero-padded and long input truncated on every path: the smallest sizes, whole
// arrays and the split.
TEST (Fft, PadsAndTruncatesAtEveryLevel)
{
    struct Case
    {
        // n is the transform size, count the number of samples supplied, and largestWhole the
        // limit passed to the plans.
        size_t n, count, largestWhole;
    };
    constexpr auto whole = trelka::detail::FftPlan::defaultLargestWhole;
    // Odd counts stop in the middle of an even/odd pair: 333 samples are 166 full pairs and one
    // sample whose partner must be zero. With count 0 the reference is all zeros, so the output
    // itself must be below the tolerance.
    const Case cases[] = {
        { 4, 1, whole },           { 8, 5, whole },           { 1024, 0, whole },        { 1024, 333, whole },
        { 1024, 1029, whole },     { 1 << 16, 3, 1 },         { 1 << 16, 40001, 1 },     { 1 << 16, (1 << 16) + 7, 1 },
    };
    for (const auto& c : cases)
    {
        const auto x = randomSignal (c.count, 41);
        const auto reference = radix2::forward (x, c.n);
        const LevelledTransforms fast (c.n, c.largestWhole);
        for (const auto level : trelka::availableSimdLevels())
        {
            SCOPED_TRACE (testing::Message() << "n " << c.n << " count " << c.count << ", " << nameOf (level));
            EXPECT_LT (relativeDifference (fast.forward (x, level), reference), 1e-12);
        }
    }
}

// Several threads transforming at once each work in their own work space: with one object, and
// with sizes mixed, so that space given back after a small transform is taken for a larger one
// and a large block is lent for a small one while others are in use.
TEST (Fft, TransformsOnSeveralThreadsAtOnceEachHaveTheirOwnWorkSpace)
{
    const std::vector<std::vector<size_t>> mixes { { 4096 }, { size_t { 1 } << 17 }, { 4096, size_t { 1 } << 17, size_t { 1 } << 20 } };
    for (const auto& sizes : mixes)
    {
        SCOPED_TRACE (testing::Message() << sizes.size() << " sizes from " << sizes.front());
        constexpr int threadCount = 8;
        // Sizes are dealt out in turn. In the mix of three, threads 0, 3 and 6 take 4096 points,
        // 1, 4 and 7 take 2^17, and 2 and 5 take 2^20.
        const auto sizeOf = [&] (int t) { return sizes[(size_t) t % sizes.size()]; };
        std::vector<std::vector<double>> signals;
        // The outer vector has its final length before any thread starts, so each thread can fill
        // its own element without moving the others.
        std::vector<std::vector<Complex>> alone, together (threadCount);
        for (int t = 0; t < threadCount; ++t)
        {
            // The expected spectra are computed one at a time before any thread exists, so nothing
            // can disturb them.
            signals.push_back (randomSignal (sizeOf (t), 100u + (unsigned) t));
            alone.push_back (trelka::forwardRealFft (signals.back(), sizeOf (t)));
        }

        std::atomic<int> waiting { threadCount };
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back ([&, t]
                                  {
                                      const auto n = sizeOf (t);
                                      const auto& transform = trelka::realFftFor (n);
                                      auto& bins = together[(size_t) t];
                                      // Allocation and the lookup of the shared transform come
                                      // before the wait, so that after the release the threads do
                                      // nothing but transform.
                                      bins.resize (n / 2 + 1);
                                      --waiting;
                                      // Each thread counts itself down and then spins until the
                                      // last one has arrived, so the transforms overlap instead of
                                      // running one after another.
                                      while (waiting.load() > 0)
                                          std::this_thread::yield();
                                      // Repeating the work makes it likely that the threads stay
                                      // overlapped even if some are scheduled late.
                                      for (int repeat = 0; repeat < 20; ++repeat)
                                          transform.forward (signals[(size_t) t].data(), n, bins.data());
                                  });
        // The results may be read only after every thread has finished writing.
        for (auto& thread : threads)
            thread.join();

        // Exact equality is required: the same transform on the same samples must give identical
        // values, and a tolerance could hide a small disturbance from another thread.
        for (int t = 0; t < threadCount; ++t)
            EXPECT_EQ (together[(size_t) t], alone[(size_t) t]) << "thread " << t;
    }
}

TEST (Fft, MatchesTheDirectDftAtSmallSizes)
{
    // The direct sum costs n² steps, which keeps this comparison to small sizes.
    for (size_t n = 1; n <= 1024; n <<= 1)
    {
        SCOPED_TRACE (n);
        const auto re = randomSignal (n, 7);
        const auto im = randomSignal (n, 11);
        std::vector<Complex> z (n);
        for (size_t i = 0; i < n; ++i)
            z[i] = { re[i], im[i] };
        // The order matters because the flag is used as the index: false selects the forward
        // result, true the inverse.
        const std::vector<Complex> direct[] = { directDft (z, false), directDft (z, true) };
        const auto directReal = directRealDft (re, n);

        const trelka::Fft complexTransform (n);
        for (const bool inverse : { false, true })
        {
            auto data = z;
            complexTransform.transform (data.data(), inverse);
            EXPECT_LT (maxDifference (data, direct[inverse]), 1e-12);
        }

        std::vector<Complex> bins (n / 2 + 1);
        trelka::realFftFor (n).forward (re.data(), n, bins.data());
        EXPECT_LT (maxDifference (bins, directReal), 1e-12);

        const LevelledTransforms fast (n);
        for (const auto level : trelka::availableSimdLevels())
        {
            SCOPED_TRACE (nameOf (level));
            for (const bool inverse : { false, true })
                EXPECT_LT (maxDifference (fast.transform (z, inverse, level), direct[inverse]), 1e-12);
            if (n >= 4)
                EXPECT_LT (maxDifference (fast.forward (re, level), directReal), 1e-12);
        }
    }
}

TEST (Fft, TablesFollowTheirDefinition)
{
    const trelka::Fft transform (8);
    // Reversing the three index bits of an 8-point transform sends 1 (001) to 4 (100) and leaves
    // 0, 2, 5 and 7 in place.
    EXPECT_EQ (transform.bitReversal, (std::vector<int> { 0, 4, 2, 6, 1, 5, 3, 7 }));
    ASSERT_EQ (transform.twiddles.size(), 4u);
    // Entry 2 of 8 is a quarter turn clockwise, which is -i. The cosine of a rounded angle need
    // not be exactly zero, hence the tiny tolerance.
    EXPECT_NEAR (transform.twiddles[2].real(), 0.0, 1e-15);
    EXPECT_NEAR (transform.twiddles[2].imag(), -1.0, 1e-15);

    // The smallest real size with a pair to pack: its complex half has one point, and its factors
    // cover bins 0 and 1.
    const trelka::RealFft small (2);
    EXPECT_EQ (small.half.size, 1u);
    EXPECT_EQ (small.postTwiddles.size(), 2u);
}

TEST (Fft, ImpulseAndConstantHaveFlatAndSingleBinSpectra)
{
    for (const size_t n : { size_t { 1 }, size_t { 2 }, size_t { 4 }, size_t { 1024 } })
    {
        SCOPED_TRACE (n);
        // Only sample 0 contributes, and its factor is 1 in every bin, so the whole spectrum is 1.
        std::vector<double> impulse (n, 0.0);
        impulse[0] = 1.0;
        for (const auto& bin : trelka::forwardRealFft (impulse, n))
            EXPECT_LT (std::abs (bin - Complex (1.0, 0.0)), 1e-12);

        // In bin 0 all factors are 1 and the samples add up to n. In the other bins the factors go
        // around full turns and cancel.
        const auto constant = trelka::forwardRealFft (std::vector<double> (n, 1.0), n);
        EXPECT_LT (std::abs (constant[0] - Complex (static_cast<double> (n), 0.0)), 1e-12);
        for (size_t k = 1; k < constant.size(); ++k)
            EXPECT_LT (std::abs (constant[k]), 1e-12);
    }
}

TEST (Fft, ForwardPadsShortInputAndIgnoresSamplesBeyondTheSize)
{
    for (const size_t n : { size_t { 1 }, size_t { 2 }, size_t { 16 } })
    {
        // For n = 16 this means no input, 8 samples to be padded, and 21 samples of which the last
        // five must have no effect.
        for (const size_t count : { size_t { 0 }, n / 2, n + 5 })
        {
            SCOPED_TRACE (testing::Message() << "n " << n << " count " << count);
            const auto x = randomSignal (count, 3);
            EXPECT_LT (maxDifference (trelka::forwardRealFft (x, n), directRealDft (x, n)), 1e-12);
        }
    }
}

TEST (Fft, InverseIgnoresImaginaryPartsOfTheRealBins)
{
    for (const size_t n : { size_t { 1 }, size_t { 2 }, size_t { 4 }, size_t { 64 } })
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, 5);
        auto bins = trelka::forwardRealFft (x, n);
        // For n = 1 the front and back are the same bin, which then holds a total of +1i; that
        // must be ignored too.
        bins.front() += Complex (0.0, 3.0);
        bins.back() += Complex (0.0, -2.0);
        const auto back = trelka::inverseRealFft (bins, n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR (back[i], x[i], 1e-12);
    }
}

TEST (Fft, InverseTakesMissingBinsAsZeroAndIgnoresExtraOnes)
{
    // Bin 3 of 32 points holding n/2 is the cosine of three periods.
    const size_t n = 32;
    // A 32-point spectrum has 17 bins, so 13 of them are missing here.
    std::vector<Complex> bins (4);
    // The bin counts together with its mirror image, bin 29: the sum is 2 · 16 · cos, and dividing
    // by 32 leaves a cosine of amplitude 1.
    bins[3] = 16.0;
    const auto expectCosine = [&] (const std::vector<double>& x)
    {
        // A wrong length ends the lambda here, before the loop could index past the result.
        ASSERT_EQ (x.size(), n);
        for (size_t t = 0; t < n; ++t)
            EXPECT_NEAR (x[t], std::cos (2.0 * std::numbers::pi * 3.0 * static_cast<double> (t) / n), 1e-12);
    };
    expectCosine (trelka::inverseRealFft (bins, n));

    // The vector grows to 27 bins, with 5 + 5i in all the new ones. Bins 4 to 16 are then cleared,
    // so only the ten surplus bins keep values that would spoil the cosine if they were used.
    bins.resize (n / 2 + 1 + 10, Complex (5.0, 5.0));
    std::fill (bins.begin() + 4, bins.begin() + (long) (n / 2 + 1), Complex (0.0, 0.0));
    expectCosine (trelka::inverseRealFft (bins, n));

    // And forward of that cosine puts n/2 into bin 3 alone.
    std::vector<double> cosine (n);
    for (size_t t = 0; t < n; ++t)
        cosine[t] = std::cos (2.0 * std::numbers::pi * 3.0 * static_cast<double> (t) / n);
    const auto spectrum = trelka::forwardRealFft (cosine, n);
    for (size_t k = 0; k < spectrum.size(); ++k)
        EXPECT_LT (std::abs (spectrum[k] - Complex (k == 3 ? 16.0 : 0.0, 0.0)), 1e-12) << k;
}

TEST (Fft, SharedTransformIsOneObjectForEveryThread)
{
    // Addresses are compared, not contents: repeated requests must return the same object, and
    // different sizes different ones.
    EXPECT_EQ (&trelka::realFftFor (256), &trelka::realFftFor (256));
    EXPECT_NE (&trelka::realFftFor (256), &trelka::realFftFor (512));

    // A size nobody has asked for yet, requested by many threads released together.
    constexpr size_t size = size_t { 1 } << 17;
    constexpr int threadCount = 16;
    // There is one slot per thread, allocated beforehand, so the threads never write to the same
    // element.
    std::vector<const trelka::RealFft*> seen (threadCount, nullptr);
    std::atomic<int> waiting { threadCount };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
                              {
                                  --waiting;
                                  while (waiting.load() > 0)
                                      std::this_thread::yield();
                                  seen[(size_t) t] = &trelka::realFftFor (size);
                              });
    for (auto& thread : threads)
        thread.join();

    for (const auto* object : seen)
        EXPECT_EQ (object, seen.front());
    // The object is read after all requesting threads have ended, so its lifetime must not depend
    // on any of them.
    EXPECT_EQ (seen.front()->size, size);
}
} // namespace
