#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace trelka
{
// Reads a whole audio file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) into two float channels: the file's
// first two, or its one channel twice. Rates are never converted. On failure `error` becomes
// "cannot read <path> (WAV, AIFF, FLAC, Ogg or MP3)" and `out` and `sampleRate` stay as they were.
bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
                    juce::String& error);

// The same for at most the file's first `maxSeconds` at its own rate: nothing beyond them is
// decoded or held, so a file of hours costs no more memory than its kept part. `truncated`
// tells whether the file went on past them.
bool readAudioFile (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& out, double& sampleRate,
                    bool& truncated, juce::String& error);

// The same for at most `maxFrames (rate)` frames, asked with the file's own rate before any
// frame is decoded. `statedFrames` is the length the file's header gives (0 when it gives none):
// a claim to tell the user, never a size to make room for.
bool readAudioFile (const juce::File& file, const std::function<juce::int64 (double rate)>& maxFrames,
                    juce::AudioBuffer<float>& out, double& sampleRate, bool& truncated, juce::int64& statedFrames,
                    juce::String& error);

// Writes the audio as a 32-bit IEEE-float WAV file with its own channel count, replacing any
// file of that name. True only when every frame reached the file; on failure a file that was
// there stays as it was.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace trelka
