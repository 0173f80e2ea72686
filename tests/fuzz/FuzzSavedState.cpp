// The bench's saved state, restored into a processor as a host would hand it back (in JUCE's
// binary wrapper, and as raw bytes), then saved again.
#include "processor/TrelkaProcessor.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// Made once and kept for the whole process, like JUCE's message thread (this one, so that
// restores load at once) that it needs.
trelka::plugin::TrelkaProcessor& bench()
{
    static auto* processor = [] {
        trelka::fuzz::startJuceForGood();
        auto* made = new trelka::plugin::TrelkaProcessor();
        made->prepareToPlay (48000.0, 512);
        return made;
    }();
    return *processor;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    trelka::fuzz::useScratchHome();
    bench();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = bench();
    const auto wrapped = trelka::fuzz::wrapInBinaryXml (data, size);
    processor.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    processor.setStateInformation (data, static_cast<int> (size));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
