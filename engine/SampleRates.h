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
} // namespace trelka
