#pragma once

#include "engine/ProbeSequence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

namespace trelka::test
{
// Channel 0 of the buffer played on a clock `factor` times slower than the sequence's and
// `delay` samples late: sample m of the result is the band-limited value at (m − delay) / factor.
// A sinc 128 samples either side under a (1 − u²)¹⁶ window stays within −180 dB of the exact
// value up to 0.45 fs (where the multitone ends), far below what the analysers read, and shares
// nothing with the decoder's interpolator.
inline juce::AudioBuffer<float> stretched (const juce::AudioBuffer<float>& source, double factor, double delay = 0.0)
{
    const auto n = source.getNumSamples();
    const auto* x = source.getReadPointer (0);
    const auto length = static_cast<int> (std::floor ((n - 1) * factor + delay)) + 1;
    constexpr int half = 128;

    juce::AudioBuffer<float> result (1, length);
    for (int m = 0; m < length; ++m)
    {
        const auto t = (m - delay) / factor;
        const auto j = static_cast<int> (std::floor (t));
        // sin(π(t − k)) = ±sin(π t) for whole k: one sine per output sample.
        const auto sinPiT = std::sin (std::numbers::pi * (t - j));
        double sum = 0.0;
        for (int k = std::max (0, j - half + 1); k <= std::min (n - 1, j + half); ++k)
        {
            const auto d = t - k;
            const auto u = d / half;
            auto window = 1.0 - u * u;
            for (int square = 0; square < 4; ++square)
                window *= window;
            const auto sinc = std::abs (d) < 1e-12 ? 1.0 : ((j - k) % 2 == 0 ? 1.0 : -1.0) * sinPiT / (std::numbers::pi * d);
            sum += x[k] * sinc * window;
        }
        result.setSample (0, m, static_cast<float> (sum));
    }
    return result;
}

// The buffer after `zeros` samples of silence, `tail` more after it.
inline juce::AudioBuffer<float> padded (const juce::AudioBuffer<float>& source, int zeros, int tail = 0)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), zeros + source.getNumSamples() + tail);
    result.clear();
    for (int c = 0; c < source.getNumChannels(); ++c)
        result.copyFrom (c, zeros, source, c, 0, source.getNumSamples());
    return result;
}

// Each sample through a memoryless curve, in double precision.
inline juce::AudioBuffer<float> shaped (juce::AudioBuffer<float> audio, const std::function<double (double)>& curve)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, static_cast<float> (curve (audio.getSample (c, i))));
    return audio;
}

// A second-order section y = (b0 x + b1 x₁ + b2 x₂ − a1 y₁ − a2 y₂), a0 = 1, in double precision.
struct Biquad
{
    double b0, b1, b2, a1, a2;

    // The peaking equaliser of the audio cookbook: `gainDb` at `hz`, bandwidth set by q.
    static Biquad peak (double rate, double hz, double gainDb, double q)
    {
        const auto A = std::pow (10.0, gainDb / 40.0);
        const auto w = 2.0 * std::numbers::pi * hz / rate;
        const auto alpha = std::sin (w) / (2.0 * q);
        const auto a0 = 1.0 + alpha / A;
        return { (1.0 + alpha * A) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha * A) / a0, -2.0 * std::cos (w) / a0,
                 (1.0 - alpha / A) / a0 };
    }

    // The section's gain and phase at `hz`: H(e^{iw}) from its coefficients.
    std::complex<double> at (double rate, double hz) const
    {
        const auto z = std::polar (1.0, -2.0 * std::numbers::pi * hz / rate);
        return (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
    }
};

inline juce::AudioBuffer<float> filtered (juce::AudioBuffer<float> audio, const Biquad& f)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        auto* s = audio.getWritePointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double x = s[i];
            const auto y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            s[i] = static_cast<float> (y);
        }
    }
    return audio;
}

// y[i] = x[i] + gain · x[i − delay] (one echo), or + gain · y[i − delay] (a feedback delay that
// repeats it without end), in double precision.
inline juce::AudioBuffer<float> echoed (const juce::AudioBuffer<float>& audio, int delay, double gain, bool feedback)
{
    auto result = audio;
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        std::vector<double> y ((size_t) audio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto earlier = i >= delay ? (feedback ? y[(size_t) (i - delay)] : audio.getSample (c, i - delay)) : 0.0;
            y[(size_t) i] = audio.getSample (c, i) + gain * earlier;
            result.setSample (c, i, static_cast<float> (y[(size_t) i]));
        }
    }
    return result;
}

// The sequence's audio with one part changed sample by sample: muted (0), made quieter, or a
// constant in its place.
inline juce::AudioBuffer<float> withPart (const ProbeSequence& sequence, size_t part, const std::function<float (float)>& change)
{
    auto audio = sequence.audio;
    const auto& p = sequence.parts[part];
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = p.start; i < p.start + p.length; ++i)
            audio.setSample (c, i, change (audio.getSample (c, i)));
    return audio;
}

// The sequence as the version before this one played it: its multitone stopped at the end of the
// period read, 10 ms sooner, everything after it as many samples earlier.
inline juce::AudioBuffer<float> previousVersion (const ProbeSequence& sequence)
{
    const auto& multitone = sequence.parts.back();
    const auto* samples = sequence.audio.getReadPointer (0);
    auto end = multitone.start + multitone.length;
    while (end > multitone.start && samples[end - 1] == 0.0f)
        --end;
    const auto guard = static_cast<int> (std::round (0.01 * sequence.sampleRate));
    const auto cut = end - guard;

    const auto total = sequence.audio.getNumSamples();
    juce::AudioBuffer<float> result (sequence.audio.getNumChannels(), total - guard);
    for (int c = 0; c < result.getNumChannels(); ++c)
    {
        result.copyFrom (c, 0, sequence.audio, c, 0, cut);
        result.copyFrom (c, cut, sequence.audio, c, end, total - end);
    }
    return result;
}

// The first `length` samples.
inline juce::AudioBuffer<float> cutAt (const juce::AudioBuffer<float>& audio, int length)
{
    juce::AudioBuffer<float> result (audio.getNumChannels(), length);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        result.copyFrom (c, 0, audio, c, 0, length);
    return result;
}
} // namespace trelka::test
