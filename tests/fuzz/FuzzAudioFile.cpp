// Audio files, read as program material is: at most their first 60 seconds.
#include "engine/AudioFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = trelka::fuzz::scratchFolder().getChildFile ("input");
    if (! file.replaceWithData (data, size))
        return 0;

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    bool truncated = false;
    juce::String error;
    trelka::readAudioFile (file, 60.0, audio, rate, truncated, error);
    return 0;
}
