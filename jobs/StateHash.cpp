/*
 * Folds a plug-in's state into one 64-bit number, so that two states can be compared without
 * keeping both.
 */
#include "jobs/StateHash.h"

namespace trelka::plugin
{
std::uint64_t stateHash (const juce::MemoryBlock& state)
{
    constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ull;
    constexpr std::uint64_t prime = 0x100000001b3ull;

    auto hash = offsetBasis;
    const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
    for (size_t i = 0; i < state.getSize(); ++i)
    {
        // XOR comes before the multiplication, which wraps modulo 2^64; swapping them would change
        // the hashes.
        hash ^= bytes[i];
        hash *= prime;
    }
    return hash;
}
} // namespace trelka::plugin
