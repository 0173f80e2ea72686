#include "engine/Multitone.h"

#include "engine/Fft.h"
#include "engine/Levels.h"
#include "engine/PowerOfTwo.h"
#include "engine/SettledReading.h"
#include "engine/Spectrum.h"
#include "engine/StimulusRender.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace trelka
{
Multitone makeMultitone (double sampleRate, int fftSize, int tones, double levelDb)
{
    Multitone multitone;
    const auto n = powerOfTwoAtLeast (std::max (1024, fftSize));
    const auto binHz = sampleRate / n;
    const auto top = std::min (0.45 * sampleRate, 20000.0);
    const auto ratio = top / 20.0;
    const auto count = std::max (2, tones);

    // Low tones crowd onto the same bins in short periods: each is pushed to the next free odd bin.
    int previous = -1;
    for (int j = 0; j < count; ++j)
    {
        auto k = static_cast<int> (std::lround (std::pow (ratio, static_cast<double> (j) / (count - 1)) * 20.0 / binHz));
        if (k % 2 == 0)
            ++k;
        if (k <= previous)
            k = previous + 2;
        if (k >= n / 2 - 1)
            break;
        multitone.bins.push_back (k);
        previous = k;
    }

    // Twelve sets of random phases; the one with the lowest peak is kept.
    juce::Random random (0x51525654);
    std::vector<double> best;
    auto bestPeak = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < 12; ++attempt)
    {
        std::vector<std::complex<double>> spectrum ((size_t) n / 2 + 1);
        for (auto k : multitone.bins)
        {
            const auto theta = 2.0 * std::numbers::pi * random.nextDouble();
            spectrum[(size_t) k] = { std::cos (theta), std::sin (theta) };
        }
        auto signal = inverseRealFft (spectrum, (size_t) n);
        double peak = 0.0;
        for (auto x : signal)
            peak = std::max (peak, std::abs (x));
        if (peak > 0.0 && peak < bestPeak)
        {
            bestPeak = peak;
            best = std::move (signal);
        }
    }

    const auto amplitude = std::pow (10.0, levelDb / 20.0);
    multitone.period.assign ((size_t) n, 0.0);
    double sum = 0.0;
    if (! best.empty())
        for (size_t i = 0; i < best.size(); ++i)
        {
            multitone.period[i] = best[i] * amplitude / bestPeak;
            sum += multitone.period[i] * multitone.period[i];
        }
    const auto rms = std::sqrt (sum / n);
    multitone.crestDb = amplitudeToDb (amplitude / std::max (rms, 1e-30));
    multitone.fftSize = n;
    multitone.sampleRate = sampleRate;
    multitone.levelDb = levelDb;
    return multitone;
}

MultitoneAnalysis measureMultitone (Device& device, const Multitone& multitone, double settleSeconds, int channel)
{
    const auto n = multitone.fftSize;
    const auto fs = multitone.sampleRate;
    if (n < 1 || multitone.period.size() != (size_t) n)
        return analyseMultitone (multitone, {}); // not a multitone of makeMultitone: nothing to play

    const auto fade = static_cast<int> (0.01 * fs);
    const auto stimulus = [&multitone, n, fade] (int length)
    {
        std::vector<double> samples ((size_t) length);
        for (size_t i = 0; i < samples.size(); ++i)
        {
            auto value = multitone.period[i % (size_t) n];
            if ((int) i < fade)
                value *= static_cast<double> (i) / fade;
            samples[i] = value;
        }
        return samples;
    };
    const auto read = [&] (const juce::AudioBuffer<float>& output, int settle)
    {
        return analyseMultitone (multitone, channelSlice (output, channel, settle, n));
    };
    // The stimulus plays on 10 ms past the period read: a band-limited answer (a linear-phase
    // filter, converters, a capture read on another clock) rings ahead of the stimulus' sudden
    // end, and under no window that ringing in the period's last samples reads as distortion.
    const auto guard = static_cast<int> (std::round (0.01 * fs));
    return readSettled<MultitoneAnalysis> (device, fs, settleSeconds, n + guard, n, stimulus, read,
                                           [] (const MultitoneAnalysis& reading) { return std::vector<double> { reading.tdnDb }; })
        .reading;
}

MultitoneAnalysis analyseMultitone (const Multitone& multitone, const std::vector<double>& capturedPeriod)
{
    MultitoneAnalysis result;
    const auto n = multitone.fftSize;
    result.toneCount = static_cast<int> (multitone.bins.size());
    result.fftSize = n;
    result.levelDb = multitone.levelDb;
    result.crestDb = multitone.crestDb;
    if (n < 2)
        return result;

    const auto fs = multitone.sampleRate;
    const auto binHz = fs / n;
    const auto s = 4.0 / (static_cast<double> (n) * n);
    const auto captured = forwardRealFft (capturedPeriod, (size_t) n);
    const auto reference = forwardRealFft (multitone.period, (size_t) n);

    std::vector<double> residual ((size_t) n / 2 + 1);
    for (size_t i = 1; i < residual.size(); ++i)
        residual[i] = s * std::norm (captured[i]);

    double tonePower = 0.0;
    for (auto k : multitone.bins)
    {
        if (k < 0 || k >= (int) residual.size())
            continue;
        const auto out = s * std::norm (captured[(size_t) k]);
        const auto in = s * std::norm (reference[(size_t) k]);
        residual[(size_t) k] = 0.0;
        result.toneHz.push_back (k * binHz);
        result.toneDb.push_back (powerToDb (out));
        result.toneGainDb.push_back (powerToDb (out) - powerToDb (in));
        tonePower += out;
    }

    double rest = 0.0;
    for (auto r : residual)
        rest += r;
    if (tonePower > 0.0)
    {
        const auto ratio = rest / tonePower;
        result.tdnDb = powerToDb (ratio);
        result.tdnPercent = 100.0 * std::sqrt (ratio);
    }

    // Shown like a spectrum whose power is the residual alone, already in squared amplitudes: a
    // whole period under no window puts each line on one bin.
    Spectrum shown;
    shown.power = std::move (residual);
    shown.scale = 1.0;
    shown.lineScale = 1.0;
    shown.binHz = binHz;
    shown.sampleRate = fs;
    shown.toDisplay (result.displayHz, result.displayDb, 10.0, 400);
    return result;
}
} // namespace trelka
