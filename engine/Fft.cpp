#include "engine/Fft.h"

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

int bitsOf (size_t n)
{
    int bits = 0;
    while ((size_t { 1 } << bits) < n)
        ++bits;
    return bits;
}

std::vector<int> makeBitReversal (size_t n)
{
    const auto bits = bitsOf (n);
    std::vector<int> table (n, 0);
    for (size_t i = 1; i < n; ++i)
        table[i] = (table[i >> 1] >> 1) | (static_cast<int> (i & 1) << (bits - 1));
    return table;
}

// Each entry from its own cos and sin: a recurrence would let rounding grow with the size.
std::vector<std::complex<double>> makeTwiddles (size_t count, size_t n)
{
    std::vector<std::complex<double>> table (count);
    for (size_t j = 0; j < count; ++j)
    {
        const auto angle = -2.0 * std::numbers::pi * static_cast<double> (j) / static_cast<double> (n);
        table[j] = { std::cos (angle), std::sin (angle) };
    }
    return table;
}
} // namespace

Fft::Fft (size_t n)
    : size (n),
      bitReversal (makeBitReversal (n)),
      twiddles (makeTwiddles (std::max<size_t> (1, n / 2), n))
{
}

void Fft::transform (std::complex<double>* data, bool inverse) const
{
    const auto n = size;
    if (n < 2)
        return;

    for (size_t i = 0; i < n; ++i)
    {
        const auto j = static_cast<size_t> (bitReversal[i]);
        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto stride = n / len;
        const auto h = len / 2;
        for (size_t s = 0; s < n; s += len)
        {
            for (size_t j = 0; j < h; ++j)
            {
                const auto w = inverse ? std::conj (twiddles[j * stride]) : twiddles[j * stride];
                const auto t = data[s + j + h] * w;
                data[s + j + h] = data[s + j] - t;
                data[s + j] = data[s + j] + t;
            }
        }
    }

    if (inverse)
    {
        const auto scale = 1.0 / static_cast<double> (n);
        for (size_t i = 0; i < n; ++i)
            data[i] *= scale;
    }
}

RealFft::RealFft (size_t n)
    : size (n),
      half (n <= 3 ? 1 : n / 2),
      postTwiddles (makeTwiddles (n / 2 + 1, n))
{
}

void RealFft::forward (const double* input, size_t count, std::complex<double>* output) const
{
    const auto n = size;
    if (n <= 3)
    {
        const auto a = count > 0 ? input[0] : 0.0;
        const auto b = count >= 2 && n >= 2 ? input[1] : 0.0;
        output[0] = a + b;
        if (n >= 2)
            output[1] = a - b;
        return;
    }

    const auto m = n / 2;
    const auto available = std::min (count, n);
    const auto sample = [&] (size_t t) { return t < available ? input[t] : 0.0; };

    std::vector<std::complex<double>> z (m);
    for (size_t j = 0; j < m; ++j)
        z[j] = { sample (2 * j), sample (2 * j + 1) };

    half.transform (z.data(), false);

    const std::complex<double> overTwoI (0.0, -0.5); // 1/(2i), multiplied rather than divided by
    for (size_t k = 0; k <= m; ++k)
    {
        const auto a = z[k % m];
        const auto b = std::conj (z[(m - k) % m]);
        const auto even = (a + b) * 0.5;
        const auto odd = (a - b) * overTwoI;
        output[k] = even + postTwiddles[k] * odd;
    }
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
            output[0] = (bins[0].real() + bins[1].real()) * 0.5;
            output[1] = (bins[0].real() - bins[1].real()) * 0.5;
        }
        return;
    }

    const auto m = n / 2;
    std::vector<std::complex<double>> z (m);
    const std::complex<double> i (0.0, 1.0);
    for (size_t k = 0; k < m; ++k)
    {
        // Bins 0 and n/2 of a real signal are real; their imaginary parts carry nothing.
        const auto a = k == 0 ? std::complex<double> (bins[0].real(), 0.0) : bins[k];
        const auto b = k == 0 ? std::complex<double> (bins[m].real(), 0.0) : bins[m - k];
        const auto even = (a + std::conj (b)) * 0.5;
        const auto odd = (a - std::conj (b)) * std::conj (postTwiddles[k]) * 0.5;
        z[k] = even + i * odd;
    }

    half.transform (z.data(), true);

    for (size_t k = 0; k < m; ++k)
    {
        output[2 * k] = z[k].real();
        output[2 * k + 1] = z[k].imag();
    }
}

const RealFft& realFftFor (size_t n)
{
    static std::map<size_t, std::unique_ptr<RealFft>> cache;

    const std::scoped_lock lock (realFftCacheLock);
    auto& entry = cache[n];
    if (entry == nullptr)
        entry = std::make_unique<RealFft> (n);
    return *entry;
}

std::vector<std::complex<double>> forwardRealFft (const std::vector<double>& samples, size_t n)
{
    std::vector<std::complex<double>> bins (n / 2 + 1);
    realFftFor (n).forward (samples.data(), samples.size(), bins.data());
    return bins;
}

std::vector<double> inverseRealFft (const std::vector<std::complex<double>>& bins, size_t n)
{
    std::vector<std::complex<double>> used (n / 2 + 1);
    std::copy_n (bins.begin(), std::min (used.size(), bins.size()), used.begin());
    std::vector<double> samples (n);
    realFftFor (n).inverse (used.data(), samples.data());
    return samples;
}
} // namespace trelka
