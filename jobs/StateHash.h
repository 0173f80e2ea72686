#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace trelka::plugin
{
// 64-bit FNV-1a over the bytes of a plug-in's state: tells the twin whether the state changed
// since its last copy. An empty block hashes to the offset basis.
std::uint64_t stateHash (const juce::MemoryBlock& state);
} // namespace trelka::plugin
