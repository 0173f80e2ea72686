#pragma once

#include "engine/ProbeSequence.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace trelka
{
// How much longer than its sequence a rendered probe file may be: the 4 s a live capture holds
// beyond the sequence, and a minute more for a render that starts early or runs on.
inline constexpr double probeFileMarginSeconds = 64.0;

// Reads an audio file rendered elsewhere for decoding (the probe's FILE mode), never more than
// the sequence at the file's rate plus probeFileMarginSeconds: `sequenceFor` is asked for that
// sequence with the file's rate before any frame is decoded (it may throw, and the read then
// ends with its exception). Only WAV, AIFF and FLAC are read. A longer file is refused with its
// length in `error`, as is any file readAudioFile refuses; `out` and `sampleRate` then stay as
// they were.
bool readProbeFile (const juce::File& file, const std::function<const ProbeSequence& (double rate)>& sequenceFor,
                    juce::AudioBuffer<float>& out, double& sampleRate, juce::String& error);
} // namespace trelka
