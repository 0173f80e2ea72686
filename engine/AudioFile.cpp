#include "engine/AudioFile.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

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

juce::String cannotReadText (const juce::File& file)
{
    return "cannot read " + file.getFullPathName() + " (WAV, AIFF, FLAC, Ogg or MP3)";
}

// Reads the file's first `length` frames into a fresh buffer; false when they cannot be held
// in one.
bool readStart (juce::AudioFormatReader& reader, juce::int64 length, juce::AudioBuffer<float>& buffer)
{
    if (length < 0 || length > std::numeric_limits<int>::max())
        return false;

    const auto frames = (int) length;
    const auto fileChannels = std::min ((int) reader.numChannels, 2);

    try
    {
        buffer.setSize (2, frames);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    buffer.clear();
    // Frames the reader cannot deliver stay silent, so its success flag is not examined.
    reader.read (&buffer, 0, frames, 0, true, fileChannels >= 2);

    if (fileChannels == 1 && frames > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, frames);

    return true;
}
} // namespace

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
                    juce::String& error)
{
    bool truncated = false;
    return readAudioFile (file, std::numeric_limits<double>::infinity(), out, sampleRate, truncated, error);
}

bool readAudioFile (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& out, double& sampleRate,
                    bool& truncated, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> audio;
    juce::int64 length = 0;

    try
    {
        reader.reset (formats.createReaderFor (file));
        if (reader != nullptr)
        {
            length = reader->lengthInSamples;
            if (std::isfinite (maxSeconds))
            {
                // Whole frames within the limit; a rate that is no usable number keeps nothing.
                const auto rate = reader->sampleRate;
                const auto limit = rate > 0.0 && std::isfinite (rate) ? std::floor (maxSeconds * rate) : 0.0;
                if (limit < static_cast<double> (length))
                    length = static_cast<juce::int64> (juce::jmax (0.0, limit));
            }
        }
        if (reader == nullptr || ! readStart (*reader, length, audio))
        {
            error = cannotReadText (file);
            return false;
        }
    }
    catch (const std::exception&)
    {
        error = cannotReadText (file);
        return false;
    }

    out = std::move (audio);
    sampleRate = reader->sampleRate;
    truncated = length < reader->lengthInSamples;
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
