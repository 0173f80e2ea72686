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

// The formats a read takes: the five offered, or the three that keep every sample as it was
// made (WAV, AIFF, FLAC), for a render whose every sample is measured.
enum class AudioFormats
{
    offered,
    lossless
};

// What a read tells of the file beyond its audio.
struct AudioFileFacts
{
    double sampleRate = 0.0;
    int channels = 0;             // the file's own; a file of one channel gives it twice
    bool truncated = false;       // more frames followed the limit
    juce::int64 statedFrames = 0; // the header's length, 0 when it gives none: a claim to tell the
                                  // user, never a size to make room for
};

// The same for at most `maxFrames (rate)` frames, asked with the file's own rate before any
// frame is decoded, of the given formats only ("cannot read <path> (WAV, AIFF or FLAC)" for
// another). `facts` is filled only on success.
bool readAudioFile (const juce::File& file, const std::function<juce::int64 (double rate)>& maxFrames, AudioFormats formats,
                    juce::AudioBuffer<float>& out, AudioFileFacts& facts, juce::String& error);

// Writes the audio as a 32-bit IEEE-float WAV file with its own channel count, replacing any
// file of that name. True only when every frame reached the file; on failure a file that was
// there stays as it was.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace trelka
