#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "tests/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Shared by the fuzz targets: each is a libFuzzer entry point over one of the bench's readers of
// outside input, built only by tools/fuzz.sh (clang, AddressSanitizer, UndefinedBehaviorSanitizer).
namespace trelka::fuzz
{
// A folder of this process's own in the temp folder, for targets that read files; removed when
// the process ends normally.
inline const juce::File& scratchFolder()
{
    static const test::ScratchFolder scratch { "trelka-fuzz" };
    return scratch.get();
}

// Starts JUCE's message thread on the calling thread for the rest of the process. It is never
// shut down: the order in which the process's statics go at exit is not JUCE's to rely on.
inline void startJuceForGood()
{
    [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI();
}

// Points HOME at the scratch folder, so that the settings file and the recent list are this
// process's own.
inline void useScratchHome()
{
    setenv ("HOME", scratchFolder().getFullPathName().toRawUTF8(), 1);
}

// The bytes in JUCE's binary XML wrapper, as a host hands a saved state back.
inline juce::MemoryBlock wrapInBinaryXml (const uint8_t* data, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (size));
    out.write (data, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The bytes as a juce::String exactly as they are, valid UTF-8 or not, as String::fromUTF8
// keeps them.
inline juce::String rawText (const uint8_t* data, size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
}
} // namespace trelka::fuzz
