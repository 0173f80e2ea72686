#include "engine/AudioFile.h"
#include "tests/BoundedRun.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

// Audio files from a broken recorder or made to do harm, a few bytes each: every read ends
// within a time and memory bound with the clear error or what the file really holds.
namespace
{
// A PCM WAV header whose sample rate and data length say whatever the test wants.
juce::MemoryBlock wav (int channels, int bits, juce::uint32 rate, juce::uint32 dataBytes, int realDataBytes)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = static_cast<short> (channels * bits / 8);
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (static_cast<int> (rate));
    out.writeInt (static_cast<int> (rate * static_cast<juce::uint32> (blockAlign)));
    out.writeShort (blockAlign);
    out.writeShort (static_cast<short> (bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    out.writeRepeatedByte (0, static_cast<size_t> (realDataBytes));
    return out.getMemoryBlock();
}

// 118 bytes of AIFF whose frames are 6000 bytes each (3000 channels of 16 bits).
juce::MemoryBlock wideAiff()
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (110);
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (3000);       // channels
    out.writeIntBigEndian (1000);         // frames
    out.writeShortBigEndian (16);         // bits
    const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 }; // 48000 as an 80-bit float
    out.write (rate48k, sizeof (rate48k));
    out.write ("SSND", 4);
    out.writeIntBigEndian (72);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

// Thirty MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, 417 bytes) in joint stereo with
// intensity stereo on, their side information and data random.
juce::MemoryBlock intensityStereoMp3()
{
    juce::MemoryOutputStream out;
    juce::Random random (27);
    for (int frame = 0; frame < 30; ++frame)
    {
        const unsigned char header[4] = { 0xff, 0xfb, 0x90, 0x74 }; // mode 01, mode extension 11
        out.write (header, 4);
        for (int i = 4; i < 417; ++i)
            out.writeByte (static_cast<char> (random.nextInt (256)));
    }
    return out.getMemoryBlock();
}

struct Case
{
    const char* label;
    const char* name;
    juce::MemoryBlock bytes;
    int frames;              // -1: refused
    const char* rateText;    // the refusal names this rate; null for the format's error
};

TEST (HostileAudioFile, EndsWithTheClearErrorOrWhatTheFileHolds)
{
    const Case cases[] = {
        // 109 bytes whose header claims 2147483647 frames: 17 GB of stereo floats.
        { "a data length claimed far beyond the file", "claims.wav", wav (1, 16, 48000, 0xfffffffeu, 65), 32, nullptr },
        // A rate of 1e9 Hz made 60 seconds into 6e10 frames.
        { "1 GHz", "giga.wav", wav (1, 16, 1000000000u, 64, 64), -1, "1000000000" },
        { "4 MHz", "four.wav", wav (2, 16, 4000000u, 64, 64), -1, "4000000" },
        { "999 Hz", "low.wav", wav (1, 16, 999u, 64, 64), -1, "999" },
        { "1 kHz, the lowest device rate", "lowest.wav", wav (1, 16, 1000u, 64, 64), 32, nullptr },
        { "768 kHz, the highest device rate", "highest.wav", wav (1, 16, 768000u, 64, 64), 32, nullptr },
        { "768001 Hz", "above.wav", wav (1, 16, 768001u, 64, 64), -1, "768001" },
        { "the largest rate a header holds", "largest.wav", wav (1, 16, 0xffffffffu, 64, 64), -1, nullptr },
        // JUCE's AIFF reader looped for ever on frames this wide.
        { "frames of 6000 bytes", "wide.aiff", wideAiff(), -1, nullptr },
    };
    trelka::test::ScratchFolder folder { "trelka-hostile-audio" };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = folder / c.name;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::AudioBuffer<float> whole, start;
        double wholeRate = 0.0, startRate = 0.0;
        bool truncated = false;
        juce::String wholeError, startError;
        bool wholeOk = false, startOk = false;
        const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory, [&] {
            wholeOk = trelka::readAudioFile (file, whole, wholeRate, wholeError);
            startOk = trelka::readAudioFile (file, 60.0, start, startRate, truncated, startError);
        });
        EXPECT_LT (seconds, 5.0);
        EXPECT_EQ (wholeOk, c.frames >= 0);
        EXPECT_EQ (startOk, c.frames >= 0);
        if (c.frames >= 0)
        {
            EXPECT_EQ (whole.getNumSamples(), c.frames);
            EXPECT_EQ (start.getNumSamples(), c.frames);
            EXPECT_FALSE (truncated);
            continue;
        }
        const auto path = file.getFullPathName();
        for (const auto& error : { wholeError, startError })
            if (c.rateText != nullptr)
                EXPECT_EQ (error, "cannot read " + path + ": its sample rate of " + c.rateText + " Hz is outside 1 kHz to 768 kHz");
            else
                EXPECT_TRUE (error.startsWith ("cannot read " + path)) << error;
    }
}

TEST (HostileAudioFile, AnMp3WithIntensityStereoAndRandomDataReadsToFiniteSamples)
{
    // JUCE's MP3 decoder wrote past a 576-entry array on frames like these.
    trelka::test::ScratchFolder folder { "trelka-hostile-audio" };
    const auto file = folder / "intensity.mp3";
    const auto bytes = intensityStereoMp3();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String error;
    bool ok = false;
    const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                            [&] { ok = trelka::readAudioFile (file, audio, rate, error); });
    EXPECT_LT (seconds, 5.0);
    if (! ok)
        return; // refused with the format's error: as sound as reading it
    EXPECT_EQ (rate, 44100.0);
    EXPECT_LE (audio.getNumSamples(), 30 * 1152);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << i;
}

TEST (HostileAudioFile, APipeIsRefusedWithoutWaitingForIt)
{
    // A saved state may name any path as its program material; reading a pipe nobody writes
    // to would hold the restore on the message thread for ever.
    trelka::test::ScratchFolder folder { "trelka-hostile-audio" };
    const auto pipe = folder / "pipe.wav";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String error;
    bool ok = true;
    const auto seconds = trelka::test::secondsWithinMemory (trelka::test::hostileInputMemory,
                                                            [&] { ok = trelka::readAudioFile (pipe, audio, rate, error); });
    EXPECT_LT (seconds, 5.0);
    EXPECT_FALSE (ok);
    EXPECT_EQ (error, "cannot read " + pipe.getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)");
}
} // namespace
