#include "engine/IdentityDevice.h"
#include "engine/SineAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace
{
// The analysis alone of the default 65536-sample block: window, transform, bands, median.
void sineAnalysis (benchmark::State& state)
{
    std::vector<double> block (65536);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.25 * std::sin (2.0 * std::numbers::pi * 997.0 * static_cast<double> (i) / 48000.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (trelka::analyseSine (block, 48000.0, 997.0, -12.0, 400, 20.0));
}
BENCHMARK (sineAnalysis)->Unit (benchmark::kMillisecond);

// A whole sine measurement with the default settings (0.5 s settle, 65536 samples) through the
// identity: stimulus, render and analysis.
void sineMeasurement (benchmark::State& state)
{
    trelka::IdentityDevice identity (48000.0, 512);
    trelka::SineSettings settings;
    settings.freqHz = 997.0;
    settings.levelDb = -12.0;
    for (auto _ : state)
        benchmark::DoNotOptimize (trelka::measureSine (identity, settings, 0));
}
BENCHMARK (sineMeasurement)->Unit (benchmark::kMillisecond);
} // namespace
