#include "engine/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
// Our real transform against FFTW's (double precision, real input, FFTW_MEASURE) on the same
// samples. The two run in turns inside each iteration, so both see the same machine load; the
// counters hold each one's mean time per transform and their ratio, ours over FFTW's.
void realFftAgainstFftw (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto n = static_cast<size_t> (state.range (0));

    auto* fftwInput = fftw_alloc_real (n);
    auto* fftwOutput = fftw_alloc_complex (n / 2 + 1);
    // Planning with FFTW_MEASURE overwrites the arrays, so the samples go in afterwards.
    auto* plan = fftw_plan_dft_r2c_1d (static_cast<int> (n), fftwInput, fftwOutput, FFTW_MEASURE);

    std::mt19937 generator (1);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> samples (n);
    for (size_t i = 0; i < n; ++i)
        fftwInput[i] = samples[i] = uniform (generator);

    const auto& ours = trelka::realFftFor (n);
    std::vector<std::complex<double>> bins (n / 2 + 1);

    // Enough transforms per turn that the clock's resolution does not matter.
    const auto repeats = std::max<size_t> (1, (size_t { 1 } << 16) / n);
    double oursSeconds = 0.0, fftwSeconds = 0.0, transforms = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (size_t r = 0; r < repeats; ++r)
        {
            ours.forward (samples.data(), n, bins.data());
            benchmark::DoNotOptimize (bins.data());
        }
        const auto middle = Clock::now();
        for (size_t r = 0; r < repeats; ++r)
        {
            fftw_execute (plan);
            benchmark::DoNotOptimize (fftwOutput);
        }
        const auto end = Clock::now();
        oursSeconds += std::chrono::duration<double> (middle - start).count();
        fftwSeconds += std::chrono::duration<double> (end - middle).count();
        transforms += static_cast<double> (repeats);
    }

    state.counters["oursUs"] = 1e6 * oursSeconds / transforms;
    state.counters["fftwUs"] = 1e6 * fftwSeconds / transforms;
    state.counters["oursOverFftw"] = oursSeconds / fftwSeconds;

    fftw_destroy_plan (plan);
    fftw_free (fftwOutput);
    fftw_free (fftwInput);
}
BENCHMARK (realFftAgainstFftw)->Arg (1 << 10)->Arg (1 << 16)->Arg (1 << 20)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
