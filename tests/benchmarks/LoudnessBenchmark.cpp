#include "engine/Loudness.h"
#include "engine/ProgramAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr double rate = 48000.0;
constexpr double seconds = 60.0;

// A minute of stereo programme stand-in: a tone with noise, the channels different.
juce::AudioBuffer<float> minuteOfStereo (float gain)
{
    juce::Random random (3);
    juce::AudioBuffer<float> audio (2, (int) (rate * seconds));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, gain * (0.3f * (float) std::sin (2.0 * std::numbers::pi * (220.0 + 110.0 * c) * i / rate)
                                           + 0.1f * (random.nextFloat() - 0.5f)));
    return audio;
}

// The counter xRealTime is seconds of audio measured per second of work.
void realTime (benchmark::State& state)
{
    state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}

void loudnessOfAMinute (benchmark::State& state)
{
    const auto audio = minuteOfStereo (1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize (trelka::measureLoudness (audio, rate));
    realTime (state);
}
BENCHMARK (loudnessOfAMinute)->Unit (benchmark::kMillisecond);

// The program comparison of a minute, dry against processed; its two loudness measurements included.
void programAnalysisOfAMinute (benchmark::State& state)
{
    const auto dry = minuteOfStereo (1.0f);
    const auto processed = minuteOfStereo (0.5f);
    for (auto _ : state)
        benchmark::DoNotOptimize (trelka::analyseProgram (dry, processed, rate));
    realTime (state);
}
BENCHMARK (programAnalysisOfAMinute)->Unit (benchmark::kMillisecond);
} // namespace
