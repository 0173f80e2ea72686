#include "engine/AudioFile.h"
#include "hosting/ProgramAudio.h"
#include "tests/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr double rate = 48000.0;
constexpr int minute = 60 * 48000;

// The three kinds of file a user most often gives as program material, a minute of stereo each,
// made once: a 24-bit WAV and FLAC through JUCE's writers, an MP3 through lame when it is there.
class MinuteFiles
{
public:
    MinuteFiles()
    {
        juce::Random random (3);
        juce::AudioBuffer<float> audio (2, minute);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < minute; ++i)
                audio.setSample (c, i, 0.3f * (float) std::sin (2.0 * std::numbers::pi * (220.0 + 110.0 * c) * i / rate)
                                           + 0.1f * (random.nextFloat() - 0.5f));

        juce::WavAudioFormat wav;
        juce::FlacAudioFormat flac;
        write (wav, wavFile(), audio);
        write (flac, flacFile(), audio);
        // Most music is at 44.1 kHz: the same minute at that rate, for the bench to convert.
        audio.setSize (2, 60 * 44100, true);
        write (wav, wav44kFile(), audio, 44100.0);

        juce::ChildProcess lame;
        if (lame.start (juce::StringArray { "lame", "--quiet", "-b", "256", wavFile().getFullPathName(),
                                            mp3File().getFullPathName() }))
            lame.waitForProcessToFinish (120000);
    }

    juce::File wavFile() const { return folder / "minute.wav"; }
    juce::File flacFile() const { return folder / "minute.flac"; }
    juce::File mp3File() const { return folder / "minute.mp3"; }
    juce::File wav44kFile() const { return folder / "minute44k.wav"; }

private:
    static void write (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                       double fileRate = rate)
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), fileRate, 2, 24, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    trelka::test::ScratchFolder folder { "trelka-audio-benchmark" };
};

const MinuteFiles& files()
{
    static const MinuteFiles made;
    return made;
}

void readMinute (benchmark::State& state, const juce::File& file)
{
    if (! file.existsAsFile())
    {
        state.SkipWithError ("the file could not be made");
        return;
    }
    for (auto _ : state)
    {
        juce::AudioBuffer<float> audio;
        double fileRate = 0.0;
        juce::String error;
        if (! trelka::readAudioFile (file, audio, fileRate, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}

void readMinuteOfWav (benchmark::State& state) { readMinute (state, files().wavFile()); }
void readMinuteOfFlac (benchmark::State& state) { readMinute (state, files().flacFile()); }
void readMinuteOfMp3 (benchmark::State& state) { readMinute (state, files().mp3File()); }
BENCHMARK (readMinuteOfWav)->Unit (benchmark::kMillisecond);
BENCHMARK (readMinuteOfFlac)->Unit (benchmark::kMillisecond);
BENCHMARK (readMinuteOfMp3)->Unit (benchmark::kMillisecond);

// Program material as the bench loads it: a stereo minute at 44.1 kHz read and converted to
// 48 kHz.
void loadMinuteAt44k (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::AudioBuffer<float> audio;
        double fileRate = 0.0;
        juce::String error;
        if (! trelka::readAudioFile (files().wav44kFile(), audio, fileRate, error))
            state.SkipWithError (error.toRawUTF8());
        const auto converted = trelka::plugin::convertProgramRate (audio, fileRate, rate);
        benchmark::DoNotOptimize (converted.getReadPointer (0));
    }
}
BENCHMARK (loadMinuteAt44k)->Unit (benchmark::kMillisecond);
} // namespace
