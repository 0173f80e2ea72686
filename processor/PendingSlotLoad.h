#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace trelka::plugin
{
// A slot load that a restored state asked for and the message thread has not yet carried out.
// An empty file-or-identifier asks for an empty slot.
struct PendingSlotLoad
{
    bool pending = false;
    juce::PluginDescription description;
    juce::MemoryBlock state;
    // Tells a request apart from a later one that replaced it while it was being loaded.
    std::uint64_t generation = 0;
};
} // namespace trelka::plugin
