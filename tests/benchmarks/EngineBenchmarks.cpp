/*
 * Times the real FFT at three sizes and the frequency response measurement built on sweeps. The
 * FFT benchmarks fetch their transform and allocate their buffers before the loop, so the loop
 * holds the transforms alone. The sweep is split in two: one benchmark repeats a whole measurement
 * after an untimed first run, the other builds the plan by itself. Both take their settings from
 * the same helper, so their times can be set side by side.
 */
#include "engine/EssPlan.h"
#include "engine/Fft.h"
#include "engine/FrequencyResponse.h"
#include "engine/IdentityDevice.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
void realFftForward (benchmark::State& state)
{
    const auto n = static_cast<size_t> (state.range (0));
    // A fixed seed gives the same samples on every run, so timings differ by machine load and
    // code, not by input.
    std::mt19937 generator (1);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> samples (n);
    for (auto& s : samples)
        s = uniform (generator);

    const auto& transform = trelka::realFftFor (n);
    // A real input of n samples has n / 2 + 1 distinct bins, from DC to Nyquist: 513 for n = 1024.
    std::vector<std::complex<double>> bins (n / 2 + 1);
    for (auto _ : state)
    {
        transform.forward (samples.data(), n, bins.data());
        benchmark::DoNotOptimize (bins.data());
    }
}
BENCHMARK (realFftForward)->Arg (1 << 10)->Arg (1 << 16)->Arg (1 << 20)->Unit (benchmark::kMicrosecond);

void realFftRoundTrip (benchmark::State& state)
{
    const auto n = static_cast<size_t> (state.range (0));
    std::vector<double> samples (n, 0.25), back (n);
    const auto& transform = trelka::realFftFor (n);
    std::vector<std::complex<double>> bins (n / 2 + 1);
    for (auto _ : state)
    {
        transform.forward (samples.data(), n, bins.data());
        // The result goes to a separate buffer, so samples stays the same input for the next
        // iteration.
        transform.inverse (bins.data(), back.data());
        benchmark::DoNotOptimize (back.data());
    }
}
BENCHMARK (realFftRoundTrip)->Arg (1 << 10)->Arg (1 << 16)->Arg (1 << 20)->Unit (benchmark::kMicrosecond);

// The twins' long harmonics sweep: 8 s, nine orders, at 48 kHz.
trelka::SweepSettings longHarmonicsSweep()
{
    trelka::SweepSettings settings;
    settings.seconds = 8.0;
    settings.harmonics = 9;
    settings.keepPreRinging = false;
    return settings;
}

// The measurement through a wire with its plan already cached, as a repeated measurement runs.
// The counter ratioToStimulus is the measurement's time over the stimulus's duration.
void longFrequencyResponse (benchmark::State& state)
{
    trelka::IdentityDevice device (48000.0, 512);
    const auto settings = longHarmonicsSweep();
    // Must run before the loop: it takes the cost of the plan out of the timing and supplies the
    // sweep's actual length for the sum below.
    const auto first = trelka::measureFrequencyResponse (device, settings, 0);
    const auto stimulusSeconds = settings.preSilenceSeconds + first.sweepSeconds + settings.tailSeconds + 0.05;

    for (auto _ : state)
    {
        const auto response = trelka::measureFrequencyResponse (device, settings, 0);
        benchmark::DoNotOptimize (response.magnitudeDb.data());
    }
    state.counters["stimulusSeconds"] = stimulusSeconds;
    // The rate is stimulus seconds per second of work, and kInvert turns it over. Five iterations
    // of a 10 s stimulus in 2 s give 50 / 2 = 25, shown as 0.04; below 1 is faster than real time.
    state.counters["ratioToStimulus"] = benchmark::Counter (static_cast<double> (state.iterations()) * stimulusSeconds,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (longFrequencyResponse)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// Building the plan of that measurement, as the first measurement with new settings does.
void longFrequencyResponsePlan (benchmark::State& state)
{
    auto settings = longHarmonicsSweep();
    settings.endHz = 22000.0; // the band the measurement settles at 48 kHz
    for (auto _ : state)
    {
        // Calls the builder directly with the nine orders of the settings, so the loop times
        // construction rather than a lookup.
        const auto plan = trelka::detail::buildEssPlan (48000.0, settings, 9, 0, 0, 2);
        benchmark::DoNotOptimize (plan.get());
    }
}
BENCHMARK (longFrequencyResponsePlan)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
