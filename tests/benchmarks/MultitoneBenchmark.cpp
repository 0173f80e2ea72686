/*
 * Times building the multitone on its own and a whole measurement with one already built, so the
 * cost of each shows separately.
 */
#include "engine/IdentityDevice.h"
#include "engine/Multitone.h"

#include <benchmark/benchmark.h>

namespace
{
// The twins' multitone: 61 tones in 65536-sample periods at 48 kHz.
void multitoneMake (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (trelka::makeMultitone (48000.0, 65536, 61, -12.0));
}
BENCHMARK (multitoneMake)->Unit (benchmark::kMillisecond);

void multitoneMeasurement (benchmark::State& state)
{
    // Built before the timed loop, along with the device, so the loop times measureMultitone
    // alone.
    const auto multitone = trelka::makeMultitone (48000.0, 65536, 61, -12.0);
    trelka::IdentityDevice identity (48000.0, 512);
    for (auto _ : state)
        benchmark::DoNotOptimize (trelka::measureMultitone (identity, multitone, 0.5, 0));
}
BENCHMARK (multitoneMeasurement)->Unit (benchmark::kMillisecond);
} // namespace
