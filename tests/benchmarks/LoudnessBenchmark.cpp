#include "engine/Loudness.h"
#include "engine/ProgramAnalysis.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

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

// libebur128's integrated loudness and true peak of the same minute, from a fresh meter each time.
double libebur128Measurement (const std::vector<float>& interleaved, size_t frames)
{
    auto* meter = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float (meter, interleaved.data(), frames);
    double loudness = 0.0, peakLeft = 0.0, peakRight = 0.0;
    ebur128_loudness_global (meter, &loudness);
    ebur128_true_peak (meter, 0, &peakLeft);
    ebur128_true_peak (meter, 1, &peakRight);
    ebur128_destroy (&meter);
    return loudness + std::max (peakLeft, peakRight);
}

// Ours against libebur128 on the same minute, in turns inside each iteration so that both see the
// same machine load. The counters are each one's real-time factor and ours over libebur128's.
void loudnessAgainstLibebur128 (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto audio = minuteOfStereo (1.0f);
    const auto frames = (size_t) audio.getNumSamples();
    std::vector<float> interleaved (2 * frames);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[2 * i + (size_t) c] = audio.getSample (c, (int) i);

    double oursSeconds = 0.0, theirsSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize (trelka::measureLoudness (audio, rate));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize (libebur128Measurement (interleaved, frames));
        const auto end = Clock::now();
        oursSeconds += std::chrono::duration<double> (middle - start).count();
        theirsSeconds += std::chrono::duration<double> (end - middle).count();
    }

    const auto audioSeconds = (double) state.iterations() * seconds;
    state.counters["oursXRealTime"] = audioSeconds / oursSeconds;
    state.counters["libebur128XRealTime"] = audioSeconds / theirsSeconds;
    state.counters["oursOverLibebur128"] = theirsSeconds / oursSeconds;
}
BENCHMARK (loudnessAgainstLibebur128)->Unit (benchmark::kMillisecond)->MinTime (3.0);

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
