#pragma once

#include <juce_core/juce_core.h>

namespace trelka::plugin
{
// The extensions of the audio files the bench reads as program material, without their dots.
inline constexpr const char* audioFileExtensions = "wav;aif;aiff;flac;ogg;mp3";

// Whether the path names an audio file by its extension, whatever its case.
bool isAudioFileName (const juce::String& path);
} // namespace trelka::plugin
