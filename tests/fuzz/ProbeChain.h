#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>

// How the probe-capture fuzz target reads its input, shared with the seed writer so that seeds
// describe captures the decoder finds. The bytes, in order (little-endian):
//   u8   0: a capture through the chain below, 1: the rest is an audio file
//   u16  delay in samples before the sequence starts
//   u32  the level, as the bits of a float (any float, NaN and infinity included)
//   i16  clock drift in tenths of a part per million
//   u8   channels, 1 to 3 (fewer read as 1, more as 3)
//   u32  the capture's length in samples, at most the sequence's length plus twice the delay
//   u32  where raw samples begin to be written over the capture
//   the rest: raw 16-bit samples, written over the capture from there on
namespace trelka::fuzz
{
struct ProbeChain
{
    std::uint16_t delay = 0;
    float level = 1.0f;
    std::int16_t driftTenthsPpm = 0;
    std::uint8_t channels = 2;
    std::uint32_t length = 0;
    std::uint32_t overwriteAt = 0;
};

inline constexpr size_t probeChainBytes = 1 + 2 + 4 + 2 + 1 + 4 + 4;

inline void writeProbeChain (const ProbeChain& chain, bool file, juce::MemoryOutputStream& out)
{
    out.writeByte (file ? 1 : 0);
    out.writeShort (static_cast<short> (chain.delay));
    out.writeFloat (chain.level);
    out.writeShort (chain.driftTenthsPpm);
    out.writeByte (static_cast<char> (chain.channels));
    out.writeInt (static_cast<int> (chain.length));
    out.writeInt (static_cast<int> (chain.overwriteAt));
}

// False for a file (the bytes after the first are the file) or too few bytes.
inline bool readProbeChain (const std::uint8_t* data, size_t size, ProbeChain& chain)
{
    if (size < probeChainBytes || data[0] != 0)
        return false;
    const auto take = [&] (size_t at, auto& value) { std::memcpy (&value, data + at, sizeof (value)); };
    take (1, chain.delay);
    take (3, chain.level);
    take (7, chain.driftTenthsPpm);
    take (9, chain.channels);
    take (10, chain.length);
    take (14, chain.overwriteAt);
    return true;
}
} // namespace trelka::fuzz
