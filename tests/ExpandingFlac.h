#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace trelka::test
{
// A FLAC file of one constant 16-bit mono sample value, written frame by frame as the format
// describes it: each frame of 65535 samples is one CONSTANT subframe, 13 to 15 bytes, so a few
// dozen kilobytes expand to hundreds of millions of frames (2^28 frames take 57 KB). The header
// states the length, or nothing when `stateLength` is false (a length the decoder learns only by
// decoding to the end). Made here rather than by an encoder, which would take seconds per file.
class ExpandingFlac
{
public:
    static bool write (const juce::File& file, std::int64_t frames, int sampleRate, bool stateLength = true,
                       std::int16_t value = 1000)
    {
        juce::MemoryOutputStream out;
        out.write ("fLaC", 4);
        // The last metadata block, STREAMINFO, of 34 bytes.
        out.writeByte (static_cast<char> (0x80));
        writeBigEndian (out, 34, 3);
        writeBigEndian (out, blockSize, 2); // smallest and largest block
        writeBigEndian (out, blockSize, 2);
        writeBigEndian (out, 0, 3);         // frame sizes unknown
        writeBigEndian (out, 0, 3);
        // 20 bits of rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of total samples.
        const auto total = static_cast<std::uint64_t> (stateLength ? frames : 0);
        const auto packed = (static_cast<std::uint64_t> (sampleRate) << 44) | (std::uint64_t (0) << 41)
                          | (std::uint64_t (15) << 36) | (total & 0xFFFFFFFFFull);
        writeBigEndian (out, packed, 8);
        out.writeRepeatedByte (0, 16); // no MD5 signature

        std::int64_t frameNumber = 0;
        for (std::int64_t done = 0; done < frames; done += blockSize, ++frameNumber)
        {
            const auto samples = static_cast<int> (std::min<std::int64_t> (blockSize, frames - done));
            writeFrame (out, frameNumber, samples, value);
        }
        return file.replaceWithData (out.getData(), out.getDataSize());
    }

private:
    static constexpr int blockSize = 65535;

    static void writeBigEndian (juce::MemoryOutputStream& out, std::uint64_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.writeByte (static_cast<char> ((value >> (8 * i)) & 0xff));
    }

    static std::uint8_t crc8 (const std::uint8_t* data, size_t size)
    {
        std::uint8_t crc = 0;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint8_t> ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    }

    static std::uint16_t crc16 (const std::uint8_t* data, size_t size)
    {
        std::uint16_t crc = 0;
        for (size_t i = 0; i < size; ++i)
        {
            crc = static_cast<std::uint16_t> (crc ^ (data[i] << 8));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
    }

    // A frame number in FLAC's UTF-8-like coding (up to 36 bits).
    static void writeCodedNumber (juce::MemoryOutputStream& out, std::uint64_t n)
    {
        if (n < 0x80)
        {
            out.writeByte (static_cast<char> (n));
            return;
        }
        int extra = 1;
        while (extra < 6 && n >= (std::uint64_t (1) << (6 * extra + 6 - extra)))
            ++extra;
        const auto lead = static_cast<std::uint8_t> ((0xff << (7 - extra)) & 0xff);
        out.writeByte (static_cast<char> (lead | (n >> (6 * extra))));
        for (int i = extra - 1; i >= 0; --i)
            out.writeByte (static_cast<char> (0x80 | ((n >> (6 * i)) & 0x3f)));
    }

    static void writeFrame (juce::MemoryOutputStream& file, std::int64_t number, int samples, std::int16_t value)
    {
        juce::MemoryOutputStream frame;
        frame.writeByte (static_cast<char> (0xff));
        frame.writeByte (static_cast<char> (0xf8));        // fixed block size
        frame.writeByte (static_cast<char> (0x70));        // 16-bit block size at the header's end; rate from STREAMINFO
        frame.writeByte (static_cast<char> (0x08));        // mono, 16 bits
        writeCodedNumber (frame, static_cast<std::uint64_t> (number));
        writeBigEndian (frame, static_cast<std::uint64_t> (samples - 1), 2);
        frame.writeByte (static_cast<char> (crc8 (static_cast<const std::uint8_t*> (frame.getData()), frame.getDataSize())));
        frame.writeByte (0);                               // CONSTANT subframe, no wasted bits
        writeBigEndian (frame, static_cast<std::uint16_t> (value), 2);
        const auto crc = crc16 (static_cast<const std::uint8_t*> (frame.getData()), frame.getDataSize());
        writeBigEndian (frame, crc, 2);
        file.write (frame.getData(), frame.getDataSize());
    }
};
} // namespace trelka::test
