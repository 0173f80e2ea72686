#include "engine/Fft.h"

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
    const auto sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n; ++k)
    {
        Complex sum = 0.0;
        for (size_t t = 0; t < n; ++t)
            sum += x[t] * std::polar (1.0, sign * 2.0 * std::numbers::pi * static_cast<double> ((k * t) % n) / static_cast<double> (n));
        result[k] = inverse ? sum / static_cast<double> (n) : sum;
    }
    return result;
}

std::vector<Complex> directRealDft (const std::vector<double>& x, size_t n)
{
    std::vector<Complex> padded (n);
    for (size_t t = 0; t < std::min (n, x.size()); ++t)
        padded[t] = x[t];
    auto full = directDft (padded, false);
    full.resize (n / 2 + 1);
    return full;
}

double maxDifference (const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

TEST (Fft, RoundTripsEveryPowerOfTwoUpTo2To20)
{
    for (size_t n = 1; n <= (size_t { 1 } << 20); n <<= 1)
    {
        SCOPED_TRACE (n);
        const auto x = randomSignal (n, static_cast<unsigned> (n));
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
        for (size_t i = 0; i < n; ++i)
            z[i] = { x[i], x[n - 1 - i] };
        auto data = z;
        complexTransform.transform (data.data(), false);
        complexTransform.transform (data.data(), true);
        EXPECT_LT (maxDifference (data, z) / peak, 1e-12);
    }
}

TEST (Fft, MatchesTheDirectDftAtSmallSizes)
{
    for (size_t n = 1; n <= 128; n <<= 1)
    {
        SCOPED_TRACE (n);
        const auto re = randomSignal (n, 7);
        const auto im = randomSignal (n, 11);
        std::vector<Complex> z (n);
        for (size_t i = 0; i < n; ++i)
            z[i] = { re[i], im[i] };

        const trelka::Fft complexTransform (n);
        for (const bool inverse : { false, true })
        {
            auto data = z;
            complexTransform.transform (data.data(), inverse);
            EXPECT_LT (maxDifference (data, directDft (z, inverse)), 1e-12);
        }

        std::vector<Complex> bins (n / 2 + 1);
        trelka::realFftFor (n).forward (re.data(), n, bins.data());
        EXPECT_LT (maxDifference (bins, directRealDft (re, n)), 1e-12);
    }
}

TEST (Fft, TablesFollowTheirDefinition)
{
    const trelka::Fft transform (8);
    EXPECT_EQ (transform.bitReversal, (std::vector<int> { 0, 4, 2, 6, 1, 5, 3, 7 }));
    ASSERT_EQ (transform.twiddles.size(), 4u);
    EXPECT_NEAR (transform.twiddles[2].real(), 0.0, 1e-15);
    EXPECT_NEAR (transform.twiddles[2].imag(), -1.0, 1e-15);

    const trelka::RealFft small (2);
    EXPECT_EQ (small.half.size, 1u);
    EXPECT_EQ (small.postTwiddles.size(), 2u);
}

TEST (Fft, ImpulseAndConstantHaveFlatAndSingleBinSpectra)
{
    for (const size_t n : { size_t { 1 }, size_t { 2 }, size_t { 4 }, size_t { 1024 } })
    {
        SCOPED_TRACE (n);
        std::vector<double> impulse (n, 0.0);
        impulse[0] = 1.0;
        for (const auto& bin : trelka::forwardRealFft (impulse, n))
            EXPECT_LT (std::abs (bin - Complex (1.0, 0.0)), 1e-12);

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
    std::vector<Complex> bins (4);
    bins[3] = 16.0;
    const auto expectCosine = [&] (const std::vector<double>& x)
    {
        ASSERT_EQ (x.size(), n);
        for (size_t t = 0; t < n; ++t)
            EXPECT_NEAR (x[t], std::cos (2.0 * std::numbers::pi * 3.0 * static_cast<double> (t) / n), 1e-12);
    };
    expectCosine (trelka::inverseRealFft (bins, n));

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
    EXPECT_EQ (&trelka::realFftFor (256), &trelka::realFftFor (256));
    EXPECT_NE (&trelka::realFftFor (256), &trelka::realFftFor (512));

    // A size nobody has asked for yet, requested by many threads released together.
    constexpr size_t size = size_t { 1 } << 17;
    constexpr int threadCount = 16;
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
    EXPECT_EQ (seen.front()->size, size);
}
} // namespace
