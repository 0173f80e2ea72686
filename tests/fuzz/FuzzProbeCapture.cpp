// Probe captures, decoded as the probe engine decodes them: an audio file (FILE mode: read
// within the bound the sequence at its rate sets, decoded when it is the sequence's rate) or
// the sequence passed through a chain the input describes (tests/fuzz/ProbeChain.h).
#include "engine/ProbeFile.h"
#include "engine/ProbeDecoder.h"
#include "engine/ProbeSequence.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ProbeChain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
// The lowest device rate keeps each decoding short.
constexpr double sequenceRate = 1000.0;

const trelka::ProbeSequence& sequence()
{
    static const auto made = trelka::buildProbeSequence (sequenceRate);
    return made;
}

juce::AudioBuffer<float> capture (const trelka::fuzz::ProbeChain& chain, const uint8_t* raw, size_t rawBytes)
{
    const auto& audio = sequence().audio;
    const auto channels = std::clamp<int> (chain.channels, 1, 3);
    const auto longest = static_cast<std::uint32_t> (audio.getNumSamples() + 2 * chain.delay);
    const auto length = static_cast<int> (std::min (chain.length, longest));
    const auto stretch = 1.0 + chain.driftTenthsPpm * 1e-7;

    juce::AudioBuffer<float> result (channels, length);
    result.clear();
    for (int c = 0; c < channels; ++c)
    {
        const auto* source = audio.getReadPointer (std::min (c, 1));
        for (int i = chain.delay; i < length; ++i)
        {
            const auto position = (i - chain.delay) * stretch;
            const auto k = static_cast<int> (position);
            if (k + 1 >= audio.getNumSamples())
                break;
            const auto fraction = static_cast<float> (position - k);
            result.setSample (c, i, chain.level * (source[k] + fraction * (source[k + 1] - source[k])));
        }
    }

    for (size_t i = 0; i + 1 < rawBytes; i += 2)
    {
        const auto at = static_cast<juce::int64> (chain.overwriteAt) + static_cast<juce::int64> (i / 2);
        if (length == 0 || at >= length)
            break;
        const auto sample = static_cast<std::int16_t> (raw[i] | raw[i + 1] << 8);
        result.setSample (static_cast<int> (at % channels), static_cast<int> (at), sample / 32768.0f);
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    sequence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    trelka::fuzz::ProbeChain chain;
    if (trelka::fuzz::readProbeChain (data, size, chain))
    {
        trelka::decodeProbeCapture (sequence(), capture (chain, data + trelka::fuzz::probeChainBytes,
                                                         size - trelka::fuzz::probeChainBytes));
        return 0;
    }
    if (size == 0)
        return 0;

    static const auto file = trelka::fuzz::scratchFolder().getChildFile ("capture");
    if (! file.replaceWithData (data + 1, size - 1))
        return 0;
    // Read as FILE mode reads, within the sequence and the probe file's margin: a few bytes of
    // FLAC can hold hours of silence. Only the one sequence made here bounds a read.
    const auto sequenceFor = [] (double rate) -> const trelka::ProbeSequence&
    {
        if (std::abs (rate - sequenceRate) > 0.5)
            throw std::invalid_argument ("no sequence at this rate here");
        return sequence();
    };
    juce::AudioBuffer<float> audio;
    double rate = 48000.0;
    juce::String error;
    try
    {
        if (trelka::readProbeFile (file, sequenceFor, audio, rate, error))
            trelka::decodeProbeCapture (sequence(), audio);
    }
    catch (const std::invalid_argument&)
    {
    }
    return 0;
}
