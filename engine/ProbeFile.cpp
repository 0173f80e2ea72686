#include "engine/ProbeFile.h"

#include "engine/AudioFile.h"

#include <cmath>

namespace trelka
{
namespace
{
juce::String seconds (juce::int64 frames, double rate)
{
    return juce::String (static_cast<double> (frames) / rate, 1) + " s";
}
} // namespace

bool readProbeFile (const juce::File& file, const std::function<const ProbeSequence& (double rate)>& sequenceFor,
                    juce::AudioBuffer<float>& out, double& sampleRate, juce::String& error)
{
    juce::int64 limit = 0;
    const auto limitFor = [&] (double rate)
    {
        const auto& sequence = sequenceFor (rate);
        limit = sequence.audio.getNumSamples() + static_cast<juce::int64> (std::ceil (probeFileMarginSeconds * rate));
        return limit;
    };

    // A lossy codec would be measured with the device under test: only formats that keep every
    // sample are read.
    juce::AudioBuffer<float> audio;
    AudioFileFacts facts;
    if (! readAudioFile (file, limitFor, AudioFormats::lossless, audio, facts, error))
        return false;
    const auto rate = facts.sampleRate;
    const auto stated = facts.statedFrames;
    if (facts.truncated)
    {
        // Only what the header states is told: nothing past the limit was decoded.
        error = file.getFileName() + " lasts " + (stated > limit ? seconds (stated, rate) : "more than " + seconds (limit, rate))
              + ", longer than the " + seconds (limit, rate) + " a probe file may last";
        return false;
    }
    out = std::move (audio);
    sampleRate = rate;
    return true;
}
} // namespace trelka
