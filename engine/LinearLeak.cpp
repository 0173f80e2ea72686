#include "engine/LinearLeak.h"

#include "engine/Fft.h"
#include "engine/WorkSpace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trelka::detail
{
bool comesRound (long room, double ringOutSeconds, double sampleRate)
{
    return ringOutSeconds >= feedbackRingSeconds
           || std::ceil ((2.0 * ringOutSeconds + ringMarginSeconds) * sampleRate) >= static_cast<double> (room);
}

std::vector<double> linearDeviceResponse (const EssPlan& plan, const std::vector<double>& deconvolved, long peak, size_t recorded,
                                         double ringOutSeconds)
{
    const auto n = static_cast<long> (plan.fftSize);
    // The linear response as the deconvolution holds it, from order 1's window before its peak to
    // where the highest order's window begins: beyond its own window it still rings, and what
    // rings past the recording is what the cut takes away. Tapered over a tenth at either end.
    const long before = plan.preWindow[1];
    const long after = plan.harmonicStart (plan.harmonics) - plan.preWindow[(size_t) plan.harmonics];
    if (after <= 0)
        return std::vector<double> (plan.fftSize, 0.0);
    const auto taper = [] (long i, long length)
    { return i >= length ? 1.0 : 0.5 - 0.5 * std::cos (std::numbers::pi * static_cast<double> (i) / static_cast<double> (length)); };

    // In twice as many points as the deconvolution: the stimulus convolved with it then never
    // comes round onto the samples recorded. Its 32 MB and more a piece (a refined sweep) are
    // two lent blocks, each used twice: fresh ones cost more in page faults than the transforms.
    const auto doubled = 2 * n;
    const auto wrap = [] (long i, long size) { return (size_t) (((i % size) + size) % size); };
    const auto& transform = realFftFor ((size_t) doubled);
    const auto bins = (size_t) doubled / 2 + 1;
    WorkSpace first (2 * bins), second (2 * bins);

    auto* impulse = first.data();
    std::fill (impulse, impulse + doubled, 0.0);
    for (long t = -before; t < after; ++t)
    {
        const auto weight = taper (t + before, std::max (1L, before / 10)) * taper (after - 1 - t, std::max (1L, after / 10));
        impulse[wrap (peak + t, doubled)] = weight * deconvolved[wrap (peak + t, n)];
    }
    auto* impulseSpectrum = second.complexData();
    transform.forward (impulse, (size_t) doubled, impulseSpectrum);

    auto* spectrum = first.complexData();
    transform.forward (plan.stimulus.data(), plan.stimulus.size(), spectrum);
    for (size_t b = 0; b < bins; ++b)
        spectrum[b] *= impulseSpectrum[b];
    auto* convolved = second.data();
    transform.inverse (spectrum, convolved);
    const std::vector<double> recording (convolved, convolved + std::min (recorded, plan.fftSize));
    auto response = plan.deconvolve (recording);

    // What rings on past the room comes round into the harmonics' windows: the last stretch of
    // the room again and again, falling as it fell from the stretch before (a loop's rounding,
    // which does not fall, as it is).
    const auto stretch = std::min (after / 4, static_cast<long> (0.5 * plan.sampleRate));
    if (stretch > 0 && comesRound (after, ringOutSeconds, plan.sampleRate))
    {
        const auto energy = [&] (long from)
        {
            double sum = 0.0;
            for (long t = from; t < from + stretch; ++t)
                sum += deconvolved[wrap (peak + t, n)] * deconvolved[wrap (peak + t, n)];
            return sum;
        };
        const auto last = energy (after - stretch), earlier = energy (after - 2 * stretch);
        const auto fall = earlier > 0.0 ? std::min (1.0, std::sqrt (last / earlier)) : 0.0;
        auto gain = fall;
        for (long t = after; t < n - before && gain > 1e-12; t += stretch, gain *= fall)
            for (long i = 0; i < stretch && t + i < n - before; ++i)
                response[wrap (peak + t + i, n)] += gain * deconvolved[wrap (peak + after - stretch + i, n)];
    }
    return response;
}
} // namespace trelka::detail
