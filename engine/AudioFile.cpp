#include "engine/AudioFile.h"

#include "engine/SampleRates.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace trelka
{
namespace
{
// The WAV writer owns its stream, and neither it nor juce::FileOutputStream reports a write
// that fails while the last buffer is flushed on closing. This stream remembers every failed
// write, seek or flush, and how far the file should reach, so that the caller can check the
// file on disk once the writer has closed it.
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, bool& failedFlag, juce::int64& endFlag)
        : stream (file, 16384), failed (failedFlag), end (endFlag)
    {
        failed = stream.failedToOpen();
    }

    ~CheckedFileStream() override
    {
        stream.flush();
        failed = failed || stream.getStatus().failed();
    }

    void flush() override
    {
        stream.flush();
        failed = failed || stream.getStatus().failed();
    }

    bool setPosition (juce::int64 position) override
    {
        return check (stream.setPosition (position));
    }

    juce::int64 getPosition() override
    {
        return stream.getPosition();
    }

    bool write (const void* data, size_t numBytes) override
    {
        return check (stream.write (data, numBytes));
    }

private:
    bool check (bool ok)
    {
        failed = failed || ! ok;
        end = std::max (end, stream.getPosition());
        return ok;
    }

    juce::FileOutputStream stream;
    bool& failed;
    juce::int64& end;
};

juce::String cannotReadText (const juce::File& file, AudioFormats formats = AudioFormats::offered)
{
    return "cannot read " + file.getFullPathName()
         + (formats == AudioFormats::lossless ? " (WAV, AIFF or FLAC)" : " (WAV, AIFF, FLAC, Ogg or MP3)");
}

// Read in pieces of about this size, whatever the file's channel count.
constexpr int pieceBytes = 1 << 20;
// The most frames made room for before any is read: the file's own count when it is smaller.
constexpr juce::int64 firstRoomFrames = 1 << 22;

struct SndfileClose
{
    void operator() (SNDFILE* file) const noexcept { sf_close (file); }
};

// The start of a WAV, AIFF, FLAC, Ogg or MP3 file, after any ID3 tags. libsndfile reads many
// more formats; their parsers never see the bytes of a file that does not start like one of
// these, whatever its name (libsndfile would go by a name ending in ".mp3" when the bytes say
// nothing).
bool startsLikeAnOfferedFormat (const juce::File& file, AudioFormats formats)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;

    for (int tags = 0; tags < 4; ++tags)
    {
        unsigned char head[12] = {};
        const auto start = stream.getPosition();
        if (stream.read (head, sizeof (head)) != static_cast<int> (sizeof (head)))
            return false;

        const auto at = [&] (int offset, const char* mark) { return std::memcmp (head + offset, mark, std::strlen (mark)) == 0; };
        if (at (0, "ID3"))
        {
            // Ten bytes of header, a size in four 7-bit bytes, ten more for a footer.
            const auto size = (head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 | (head[9] & 0x7f);
            stream.setPosition (start + 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0));
            continue;
        }
        const auto lossless = ((at (0, "RIFF") || at (0, "RF64")) && at (8, "WAVE"))
                           || (at (0, "FORM") && (at (8, "AIFF") || at (8, "AIFC"))) || at (0, "fLaC");
        return lossless
            || (formats == AudioFormats::offered
                && (at (0, "OggS") || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0))); // an MPEG audio frame
    }
    return false;
}

bool isOfferedFormat (int format, AudioFormats formats)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_FLAC:
            return true;
        case SF_FORMAT_MPEG:
            return formats == AudioFormats::offered;
        case SF_FORMAT_OGG:
            return formats == AudioFormats::offered && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
        default:
            return false;
    }
}

// Reads at most `limit` frames in pieces until the data really ends, into channels 0 and 1
// (the first channel twice for a mono file). Room grows with what was read, never with what
// the header claims. `truncated`: more frames followed the limit.
void readFrames (SNDFILE* handle, const SF_INFO& info, juce::int64 limit, juce::int64 fileBytes,
                 juce::AudioBuffer<float>& audio, bool& truncated)
{
    const auto channels = info.channels;
    const auto pieceFrames = std::max (1, pieceBytes / (channels * static_cast<int> (sizeof (float))));
    std::vector<float> piece (static_cast<size_t> (pieceFrames) * static_cast<size_t> (channels));

    // A compressed file holds few frames per byte of its size; no more room than that, nor than
    // its stated count, is made before reading.
    auto room = std::min ({ limit, firstRoomFrames, std::max<juce::int64> (info.frames, 0), 8 * fileBytes });
    audio.setSize (2, static_cast<int> (room));

    juce::int64 frames = 0;
    while (frames < limit)
    {
        const auto wanted = std::min<juce::int64> (pieceFrames, limit - frames);
        const auto got = sf_readf_float (handle, piece.data(), wanted);
        if (got <= 0)
            break;
        if (frames + got > room)
        {
            room = std::min (limit, std::max (2 * room, frames + got));
            audio.setSize (2, static_cast<int> (room), true);
        }
        auto* left = audio.getWritePointer (0, static_cast<int> (frames));
        auto* right = audio.getWritePointer (1, static_cast<int> (frames));
        const auto second = std::min (1, channels - 1);
        for (juce::int64 i = 0; i < got; ++i)
        {
            left[i] = piece[static_cast<size_t> (i * channels)];
            right[i] = piece[static_cast<size_t> (i * channels + second)];
        }
        frames += got;
    }

    truncated = frames >= limit && sf_readf_float (handle, piece.data(), 1) > 0;
    audio.setSize (2, static_cast<int> (frames), true, false, true);
}
} // namespace

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
                    juce::String& error)
{
    // A file beyond the 32-bit frame count of a buffer is refused rather than read in part.
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    bool truncated = false;
    if (! readAudioFile (file, std::numeric_limits<double>::infinity(), audio, rate, truncated, error))
        return false;
    if (truncated)
    {
        error = cannotReadText (file);
        return false;
    }
    out = std::move (audio);
    sampleRate = rate;
    return true;
}

bool readAudioFile (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& out, double& sampleRate,
                    bool& truncated, juce::String& error)
{
    // Whole frames within the time limit, and within the 32-bit frame count of a buffer.
    const auto limitFor = [maxSeconds] (double rate)
    {
        auto limit = static_cast<juce::int64> (std::numeric_limits<int>::max());
        if (std::isfinite (maxSeconds))
            limit = static_cast<juce::int64> (juce::jlimit (0.0, static_cast<double> (limit), std::floor (maxSeconds * rate)));
        return limit;
    };
    AudioFileFacts facts;
    if (! readAudioFile (file, limitFor, AudioFormats::offered, out, facts, error))
        return false;
    sampleRate = facts.sampleRate;
    truncated = facts.truncated;
    return true;
}

bool readAudioFile (const juce::File& file, const std::function<juce::int64 (double rate)>& maxFrames, AudioFormats formats,
                    juce::AudioBuffer<float>& out, AudioFileFacts& facts, juce::String& error)
{
    // Only a regular file: reading a pipe or a terminal named by a saved state would wait for ever.
    std::error_code status;
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), status)
        || ! startsLikeAnOfferedFormat (file, formats))
    {
        error = cannotReadText (file, formats);
        return false;
    }

    SF_INFO info {};
    const std::unique_ptr<SNDFILE, SndfileClose> handle (sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info));
    if (handle == nullptr || ! isOfferedFormat (info.format, formats) || info.channels < 1)
    {
        error = cannotReadText (file, formats);
        return false;
    }

    const auto rate = static_cast<double> (info.samplerate);
    if (! isUsableSampleRate (rate))
    {
        error = "cannot read " + file.getFullPathName() + ": its sample rate of " + juce::String (info.samplerate)
              + " Hz is outside " + sampleRateRangeText;
        return false;
    }

    // Never beyond the 32-bit frame count of a buffer.
    const auto limit = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), maxFrames (rate));

    juce::AudioBuffer<float> audio;
    bool cut = false;
    try
    {
        readFrames (handle.get(), info, limit, file.getSize(), audio, cut);
    }
    catch (const std::bad_alloc&)
    {
        error = cannotReadText (file, formats);
        return false;
    }

    out = std::move (audio);
    facts.sampleRate = rate;
    facts.channels = info.channels;
    facts.truncated = cut;
    // libsndfile states SF_COUNT_MAX for a length it does not know.
    facts.statedFrames = info.frames > 0 && info.frames < SF_COUNT_MAX ? static_cast<juce::int64> (info.frames) : 0;
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() <= 0)
        return false;

    file.getParentDirectory().createDirectory();

    // Written beside the target and moved over it only when complete, so a write that fails
    // (a full disk, a size limit) leaves the file that was there as it was.
    juce::TemporaryFile temporary (file);
    const auto& partial = temporary.getFile();

    bool failed = false;
    juce::int64 end = 0;
    {
        auto stream = std::make_unique<CheckedFileStream> (partial, failed, end);
        if (failed)
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now

        const auto written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        writer.reset(); // completes the headers and closes the file
        failed = failed || ! written;
    }

    return ! failed && partial.getSize() == end && temporary.overwriteTargetFileWithTemporary();
}
} // namespace trelka
