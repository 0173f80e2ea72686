#include "engine/AudioFile.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <numbers>

namespace
{
class AudioFileTest : public testing::Test
{
protected:
    trelka::test::ScratchFolder folder { "trelka-audio-files" };

    juce::File file (const juce::String& name) const { return folder / name; }
};

juce::AudioBuffer<float> sine (int channels, int frames, double hz, double rate, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / rate + c));
    return audio;
}

// One read into a buffer, rate and error text that hold something beforehand.
struct Read
{
    bool ok = false;
    juce::AudioBuffer<float> audio { 1, 3 };
    double rate = 12345.0;
    juce::String error { "untouched" };
};

Read readFile (const juce::File& f)
{
    Read r;
    r.audio.clear();
    r.audio.setSample (0, 1, 0.25f);
    r.ok = trelka::readAudioFile (f, r.audio, r.rate, r.error);
    return r;
}

// A refused read sets the error text and leaves the buffer and the rate as they were.
void expectRefused (const Read& r, const juce::File& f)
{
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "cannot read " + f.getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)");
    EXPECT_EQ (r.audio.getNumChannels(), 1);
    EXPECT_EQ (r.audio.getNumSamples(), 3);
    EXPECT_EQ (r.audio.getSample (0, 1), 0.25f);
    EXPECT_EQ (r.rate, 12345.0);
}

// Writes through one of JUCE's own writers, as another program would have made the file.
void writeWith (juce::AudioFormat& format, const juce::File& f, const juce::AudioBuffer<float>& audio,
                double rate, int bits, int quality = 0)
{
    f.deleteFile();
    auto* stream = new juce::FileOutputStream (f);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    ASSERT_NE (writer, nullptr) << format.getFormatName();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// Amplitude of the sine at `hz` fitted by projection over a window of whole cycles, and the
// power left after taking it out relative to the window's power.
struct SineFit
{
    double amplitude = 0.0, residualDb = 0.0;
};

SineFit fitSine (const float* x, int start, int count, double hz, double rate)
{
    double s = 0.0, c = 0.0, total = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        const auto phase = 2.0 * std::numbers::pi * hz * i / rate;
        s += x[i] * std::sin (phase);
        c += x[i] * std::cos (phase);
        total += (double) x[i] * x[i];
    }
    s *= 2.0 / count;
    c *= 2.0 / count;
    const auto amplitude = std::hypot (s, c);
    const auto sinePower = 0.5 * amplitude * amplitude * count;
    return { amplitude, 10.0 * std::log10 (std::max (total - sinePower, 1e-30) / total) };
}

TEST_F (AudioFileTest, FloatRoundTripIsBitExact)
{
    auto audio = sine (2, 4800, 997.0, 44100.0, 0.9f);
    // Values a float WAV must carry unchanged: beyond full scale, denormal, negative zero.
    audio.setSample (0, 10, 1.75f);
    audio.setSample (1, 11, -3.5f);
    audio.setSample (0, 12, 1.0e-40f);
    audio.setSample (1, 13, -0.0f);

    const auto f = file ("float.wav");
    ASSERT_TRUE (trelka::writeWavFile (f, audio, 44100.0));

    const auto back = readFile (f);
    ASSERT_TRUE (back.ok) << back.error;
    EXPECT_EQ (back.error, "untouched");
    EXPECT_EQ (back.rate, 44100.0);
    ASSERT_EQ (back.audio.getNumChannels(), 2);
    ASSERT_EQ (back.audio.getNumSamples(), 4800);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (back.audio.getReadPointer (c), audio.getReadPointer (c), 4800 * sizeof (float)), 0);

    // RIFF/WAVE with format tag 3 (IEEE float) and 32 bits per sample.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    const auto text = juce::String::fromUTF8 ((const char*) bytes.getData(), 4);
    EXPECT_EQ (text, "RIFF");
    const auto* data = (const unsigned char*) bytes.getData();
    int fmtAt = -1;
    for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "fmt ", 4) == 0)
        {
            fmtAt = (int) i;
            break;
        }
    ASSERT_GT (fmtAt, 0);
    EXPECT_EQ (data[fmtAt + 8] | (data[fmtAt + 9] << 8), 3);   // WAVE_FORMAT_IEEE_FLOAT
    EXPECT_EQ (data[fmtAt + 22] | (data[fmtAt + 23] << 8), 32); // bits per sample
}

TEST_F (AudioFileTest, MonoComesBackAsTwoEqualChannels)
{
    const auto audio = sine (1, 1000, 440.0, 48000.0, 0.5f);
    const auto f = file ("mono.wav");
    ASSERT_TRUE (trelka::writeWavFile (f, audio, 48000.0));

    const auto back = readFile (f);
    ASSERT_TRUE (back.ok) << back.error;
    ASSERT_EQ (back.audio.getNumChannels(), 2);
    ASSERT_EQ (back.audio.getNumSamples(), 1000);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ (back.audio.getSample (0, i), audio.getSample (0, i));
        EXPECT_EQ (back.audio.getSample (1, i), audio.getSample (0, i));
    }
}

TEST_F (AudioFileTest, FourChannelsGiveTheFirstTwo)
{
    juce::AudioBuffer<float> audio (4, 64);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 64; ++i)
            audio.setSample (c, i, 0.1f * (float) (c + 1) + 0.001f * (float) i);
    const auto f = file ("four.wav");
    ASSERT_TRUE (trelka::writeWavFile (f, audio, 48000.0));

    const auto back = readFile (f);
    ASSERT_TRUE (back.ok) << back.error;
    ASSERT_EQ (back.audio.getNumChannels(), 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ (back.audio.getSample (c, i), audio.getSample (c, i));
}

TEST_F (AudioFileTest, UnreadableFilesLeaveTheOutputAlone)
{
    const auto text = file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("These are not audio samples.\n"));
    const auto fakeWav = file ("fake.wav");
    ASSERT_TRUE (fakeWav.replaceWithText ("RIFF but nothing else"));

    for (const auto& f : { file ("missing.wav"), text, fakeWav, folder.get() })
    {
        SCOPED_TRACE (f.getFullPathName());
        expectRefused (readFile (f), f);
    }
}

TEST_F (AudioFileTest, ZeroFramesReadAsAnEmptyStereoBuffer)
{
    const auto f = file ("empty.wav");
    ASSERT_TRUE (trelka::writeWavFile (f, juce::AudioBuffer<float> (2, 0), 96000.0));

    const auto back = readFile (f);
    ASSERT_TRUE (back.ok) << back.error;
    EXPECT_EQ (back.audio.getNumChannels(), 2);
    EXPECT_EQ (back.audio.getNumSamples(), 0);
    EXPECT_EQ (back.rate, 96000.0);
}

TEST_F (AudioFileTest, ShortFileOverLongLeavesOnlyTheShort)
{
    const auto f = file ("over.wav");
    ASSERT_TRUE (trelka::writeWavFile (f, sine (2, 48000, 100.0, 48000.0, 0.5f), 48000.0));
    const auto longSize = f.getSize();

    const auto shortAudio = sine (2, 100, 1000.0, 48000.0, 0.25f);
    ASSERT_TRUE (trelka::writeWavFile (f, shortAudio, 48000.0));
    EXPECT_LT (f.getSize(), longSize);
    EXPECT_LT (f.getSize(), 100 * 2 * 4 + 200); // the samples and a header, nothing older

    const auto back = readFile (f);
    ASSERT_TRUE (back.ok) << back.error;
    ASSERT_EQ (back.audio.getNumSamples(), 100);
    EXPECT_EQ (back.audio.getSample (1, 99), shortAudio.getSample (1, 99));
}

TEST_F (AudioFileTest, WritingMakesMissingFolders)
{
    const auto f = file ("a").getChildFile ("b").getChildFile ("deep.wav");
    ASSERT_TRUE (trelka::writeWavFile (f, sine (2, 10, 1000.0, 48000.0, 0.5f), 48000.0));
    EXPECT_TRUE (f.existsAsFile());
}

TEST_F (AudioFileTest, AnOldFileThatCannotBeRemovedFailsTheWrite)
{
    // A folder with something inside cannot be deleted in place of the file.
    const auto f = file ("taken.wav");
    ASSERT_TRUE (f.createDirectory());
    ASSERT_TRUE (f.getChildFile ("keep.txt").replaceWithText ("keep"));

    EXPECT_FALSE (trelka::writeWavFile (f, sine (2, 100, 1000.0, 48000.0, 0.5f), 48000.0));
    EXPECT_TRUE (f.getChildFile ("keep.txt").existsAsFile());
}

TEST_F (AudioFileTest, WritesThatDoNotReachTheDiskFail)
{
    // A file-size limit makes the kernel refuse the bytes, as a full disk would. The two sizes
    // fail once while the writer streams the samples and once only in the closing flush. The
    // files that were there before a failed write keep their bytes.
    for (const auto* name : { "large.wav", "small.wav" })
        ASSERT_TRUE (file (name).replaceWithText ("the earlier take"));

    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 4000;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const bool large = trelka::writeWavFile (file ("large.wav"), sine (2, 48000, 100.0, 48000.0, 0.5f), 48000.0);
    const bool small = trelka::writeWavFile (file ("small.wav"), sine (2, 600, 100.0, 48000.0, 0.5f), 48000.0);
    const bool fits = trelka::writeWavFile (file ("fits.wav"), sine (2, 100, 100.0, 48000.0, 0.5f), 48000.0);

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (large);
    EXPECT_FALSE (small);
    EXPECT_TRUE (fits);
    for (const auto* name : { "large.wav", "small.wav" })
        EXPECT_EQ (file (name).loadFileAsString(), "the earlier take") << name;
    // Nothing half-written is left beside them.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 3);
}

// A WAV header whose data chunk claims far more frames than the file holds.
juce::MemoryBlock claimingHeader (bool rf64, juce::int64 dataBytes, int channels, int bits)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = channels * bits / 8;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    if (rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (dataBytes + 100);
        out.writeInt64 (dataBytes);
        out.writeInt64 (dataBytes / blockAlign);
        out.writeInt (0);
    }
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (48000);
    out.writeInt (48000 * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt (rf64 ? -1 : (int) (juce::uint32) dataBytes);
    out.writeRepeatedByte (0, 1024);
    return out.getMemoryBlock();
}

long long addressSpaceInUse()
{
    std::ifstream statm ("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    return pages * sysconf (_SC_PAGESIZE);
}

TEST_F (AudioFileTest, AHeaderClaimingMoreThanTheFileHoldsReadsWhatItHolds)
{
    // Both headers are followed by 1024 zero bytes. The first claims 4294967280 frames of 8-bit
    // mono (beyond the 32-bit frame count), the second 2e9 frames of 16-bit stereo (16 GB of
    // floats). Nothing is made room for from a claim: the reads stop at the real end of the data,
    // under an address-space limit of 1 GB more than the process uses.
    const struct
    {
        const char* name;
        juce::MemoryBlock header;
        int frames;
        float value; // 8-bit samples are unsigned: a zero byte is full scale below zero
    } cases[] = {
        { "huge.wav", claimingHeader (false, 0xFFFFFFF0LL, 1, 8), 1024, -1.0f },
        { "large.wav", claimingHeader (true, 8000000000LL, 2, 16), 256, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = file (c.name);
        ASSERT_TRUE (f.replaceWithData (c.header.getData(), c.header.getSize()));

        rlimit previous {};
        ASSERT_EQ (getrlimit (RLIMIT_AS, &previous), 0);
        rlimit limited = previous;
        limited.rlim_cur = (rlim_t) (addressSpaceInUse() + (1LL << 30));
        ASSERT_EQ (setrlimit (RLIMIT_AS, &limited), 0);
        const auto read = readFile (f);
        setrlimit (RLIMIT_AS, &previous);

        ASSERT_TRUE (read.ok) << read.error;
        EXPECT_EQ (read.rate, 48000.0);
        ASSERT_EQ (read.audio.getNumSamples(), c.frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ (read.audio.getSample (ch, i), c.value);
    }
}

// Finds a program on the PATH, as the shell would.
juce::File findProgram (const juce::String& name)
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (auto candidate = juce::File (dir).getChildFile (name); candidate.existsAsFile())
            return candidate;
    return {};
}

struct FormatCase
{
    const char* name;
    double rate;
    double tolerance;      // largest sample error, or 0 for a lossy format
};

TEST_F (AudioFileTest, OtherFormatsReadBackAtTheirRates)
{
    // A 1 kHz sine at -6 dBFS, the second channel 1 rad later, for 0.5 s.
    const double lsb24 = 1.0 / 8388608.0;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const FormatCase cases[] = {
        { "wav24.wav", 96000.0, lsb24 },
        { "aiff24.aiff", 48000.0, lsb24 },
        { "flac24.flac", 44100.0, lsb24 },
        { "vorbis.ogg", 48000.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = sine (2, (int) (c.rate / 2), 1000.0, c.rate, 0.5f);
        const auto f = file (c.name);
        const juce::String name (c.name);
        if (name.endsWith (".wav"))
            writeWith (wav, f, audio, c.rate, 24);
        else if (name.endsWith (".aiff"))
            writeWith (aiff, f, audio, c.rate, 24);
        else if (name.endsWith (".flac"))
            writeWith (flac, f, audio, c.rate, 24);
        else
            writeWith (ogg, f, audio, c.rate, 16, ogg.getQualityOptions().size() - 1);

        const auto back = readFile (f);
        ASSERT_TRUE (back.ok) << back.error;
        EXPECT_EQ (back.rate, c.rate);
        ASSERT_EQ (back.audio.getNumChannels(), 2);
        ASSERT_EQ (back.audio.getNumSamples(), audio.getNumSamples());

        if (c.tolerance > 0.0)
        {
            double worst = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    worst = std::max (worst, (double) std::abs (back.audio.getSample (ch, i) - audio.getSample (ch, i)));
            EXPECT_LE (worst, c.tolerance);
        }
        else
        {
            // Lossy: the same sine within a fifth of a dB (the codec is not flat to less), little
            // else beside it.
            const auto fit = fitSine (back.audio.getReadPointer (0), 4800, 19200, 1000.0, c.rate);
            EXPECT_NEAR (20.0 * std::log10 (fit.amplitude / 0.5), 0.0, 0.2);
            EXPECT_LT (fit.residualDb, -40.0);
        }
    }
}

TEST_F (AudioFileTest, Mp3ReadsBackAtItsRate)
{
    const auto lame = findProgram ("lame");
    if (! lame.existsAsFile())
        GTEST_SKIP() << "lame is not installed (tools/setup.sh installs it): no MP3 file can be made";

    // lame encodes a 16-bit WAV of a 1 kHz sine at -6 dBFS, 0.5 s at 44.1 kHz, once bare and once
    // behind an ID3v2 tag, as most MP3 files found elsewhere are.
    const auto source = file ("source.wav");
    juce::WavAudioFormat wav;
    writeWith (wav, source, sine (2, 22050, 1000.0, 44100.0, 0.5f), 44100.0, 16);

    for (const auto& tag : { juce::StringArray(), juce::StringArray { "--add-id3v2", "--tt", "A title" } })
    {
        SCOPED_TRACE (tag.joinIntoString (" "));
        const auto mp3 = file ("sine.mp3");
        juce::StringArray command { lame.getFullPathName(), "--quiet", "-b", "256" };
        command.addArray (tag);
        command.addArray (juce::StringArray { source.getFullPathName(), mp3.getFullPathName() });
        juce::ChildProcess encoder;
        ASSERT_TRUE (encoder.start (command));
        ASSERT_TRUE (encoder.waitForProcessToFinish (30000));
        ASSERT_EQ (encoder.getExitCode(), 0u);
        ASSERT_GT (mp3.getSize(), 0);

        const auto back = readFile (mp3);
        ASSERT_TRUE (back.ok) << back.error;
        EXPECT_EQ (back.rate, 44100.0);
        ASSERT_EQ (back.audio.getNumChannels(), 2);
        // The encoder adds its own delay and padding; the sine itself must be there, at its level.
        ASSERT_GE (back.audio.getNumSamples(), 22050);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto fit = fitSine (back.audio.getReadPointer (ch), 4410, 8820, 1000.0, 44100.0);
            EXPECT_NEAR (20.0 * std::log10 (fit.amplitude / 0.5), 0.0, 0.2);
            EXPECT_LT (fit.residualDb, -30.0);
        }
    }
}
} // namespace
