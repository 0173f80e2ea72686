/*
 * Turns samples into spectra and back, leaving all but the smallest sizes to the kernels, at the
 * level fastestSimdLevel reports. forwardRealFft and inverseRealFft size the vectors and fetch a
 * shared transform from realFftFor, which builds one per size on first request. A transform's
 * tables are const after construction, so threads share it without locking; only the cache's map
 * needs the mutex.
 */
#include "engine/Fft.h"

#include "engine/FftKernels.h"
#include "engine/SimdLevel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace trelka
{
namespace
{
std::mutex realFftCacheLock;

// Smallest exponent whose power of two reaches n: 8 gives 3, and so does 5.
int bitsOf (size_t n)
{
    int bits = 0;
    while ((size_t { 1 } << bits) < n)
        ++bits;
    return bits;
}

// Each entry comes from that of i / 2, already filled: shifted down one, with i's lowest bit put
// on top. For n = 8, table[1] is 4, so table[3] is 2 | 4 = 6 (011 becomes 110).
std::vector<int> makeBitReversal (size_t n)
{
    const auto bits = bitsOf (n);
    std::vector<int> table (n, 0);
    for (size_t i = 1; i < n; ++i)
        table[i] = (table[i >> 1] >> 1) | (static_cast<int> (i & 1) << (bits - 1));
    return table;
}

std::vector<std::complex<double>> makeTwiddles (size_t count, size_t n)
{
    std::vector<std::complex<double>> table (count);
    for (size_t j = 0; j < count; ++j)
        table[j] = detail::twiddle (j, n);
    return table;
}
} // namespace

Fft::Fft (size_t n)
    : size (n),
      bitReversal (makeBitReversal (n)),
      twiddles (makeTwiddles (std::max<size_t> (1, n / 2), n)),
      plan (n)
{
}

void Fft::transform (std::complex<double>* data, bool inverse) const
{
    if (size >= 2)
        detail::complexTransform (plan, data, inverse, fastestSimdLevel());
}

// Up to 3 points, forward and inverse never touch half, so a one-point plan fills its place.
// twiddleRows reads postTwiddles, which must stay declared before it.
RealFft::RealFft (size_t n)
    : size (n),
      half (n <= 3 ? 1 : n / 2),
      postTwiddles (makeTwiddles (n / 2 + 1, n)),
      twiddleRows (postTwiddles)
{
}

void RealFft::forward (const double* input, size_t count, std::complex<double>* output) const
{
    const auto n = size;
    if (n <= 3)
    {
        const auto a = count > 0 ? input[0] : 0.0;
        // Size 1 drops a second sample, as truncation demands.
        const auto b = count >= 2 && n >= 2 ? input[1] : 0.0;
        output[0] = a + b;
        if (n >= 2)
            output[1] = a - b;
        return;
    }

    detail::realForward (half, twiddleRows, input, count, output, fastestSimdLevel());
}

void RealFft::inverse (const std::complex<double>* bins, double* output) const
{
    const auto n = size;
    if (n <= 3)
    {
        if (n == 1)
        {
            output[0] = bins[0].real();
        }
        else
        {
            // Undoes the sum and difference: samples 3 and 1 give bins 4 and 2, and these give
            // back 3 and 1.
            output[0] = (bins[0].real() + bins[1].real()) * 0.5;
            output[1] = (bins[0].real() - bins[1].real()) * 0.5;
        }
        return;
    }

    detail::realInverse (half, twiddleRows, bins, output, fastestSimdLevel());
}

const RealFft& realFftFor (size_t n)
{
    // Never destroyed: a worker abandoned in a long computation may still use it while the
    // process exits.
    struct Entry
    {
        // Callers of one size wait here for whichever builds it; if building throws, the next
        // caller tries again.
        std::once_flag built;
        std::unique_ptr<RealFft> transform;
    };
    static auto& cache = *new std::map<size_t, std::unique_ptr<Entry>>;

    Entry* entry = nullptr;
    {
        const std::scoped_lock lock (realFftCacheLock);
        auto& slot = cache[n];
        if (slot == nullptr)
            slot = std::make_unique<Entry>();
        // Stays valid once the lock is released: entries are never erased, and each has its own
        // allocation.
        entry = slot.get();
    }
    // Built outside the cache's lock: the tables of 2^22 points take a third of a second, and
    // threads asking for sizes already built do not wait for them.
    std::call_once (entry->built, [&] { entry->transform = std::make_unique<RealFft> (n); });
    return *entry->transform;
}

std::vector<std::complex<double>> forwardRealFft (const std::vector<double>& samples, size_t n)
{
    std::vector<std::complex<double>> bins (n / 2 + 1);
    realFftFor (n).forward (samples.data(), samples.size(), bins.data());
    return bins;
}

std::vector<double> inverseRealFft (const std::vector<std::complex<double>>& bins, size_t n)
{
    std::vector<double> samples (n);
    const auto used = n / 2 + 1;
    if (bins.size() >= used) // inverse reads only the first n/2 + 1 bins
    {
        realFftFor (n).inverse (bins.data(), samples.data());
        return samples;
    }

    // The inverse reads n/2 + 1 bins whatever it is given, so a shorter spectrum is copied into
    // zeros first: with n = 8 and 3 bins, the last 2 stay zero.
    std::vector<std::complex<double>> padded (used);
    std::copy (bins.begin(), bins.end(), padded.begin());
    realFftFor (n).inverse (padded.data(), samples.data());
    return samples;
}
} // namespace trelka
