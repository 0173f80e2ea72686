#pragma once

namespace trelka
{
// The sample rates the bench works at, those of audio devices: an audio file or a probe capture
// at a rate outside them is refused before anything is sized by that rate.
inline constexpr double lowestSampleRate = 1000.0;
inline constexpr double highestSampleRate = 768000.0;
inline constexpr const char* sampleRateRangeText = "1 kHz to 768 kHz";

constexpr bool isUsableSampleRate (double rate) noexcept
{
    return rate >= lowestSampleRate && rate <= highestSampleRate;
}

// What the bench works at before a host has prepared it.
inline constexpr double defaultSampleRate = 48000.0;
inline constexpr int defaultBlockSize = 512;

// A host's rate or block size, or the default while it has given none (0 or less).
constexpr double sampleRateOrDefault (double rate) noexcept
{
    return rate > 0.0 ? rate : defaultSampleRate;
}

constexpr int blockSizeOrDefault (int block) noexcept
{
    return block > 0 ? block : defaultBlockSize;
}
} // namespace trelka
