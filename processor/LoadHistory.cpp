/*
 * Values go into a ring that add keeps to itself; the whole ring is then copied for read, so the
 * lock is held for a single copy on either side.
 */
#include "processor/LoadHistory.h"

namespace trelka::plugin
{
void LoadHistory::add (juce::uint32 serial, float value) noexcept
{
    if (serial != written.serial)
        written = Values { {}, 0, 0, serial };

    written.ring[static_cast<size_t> (written.next)] = value;
    written.next = (written.next + 1) % size;
    written.count = juce::jmin (written.count + 1, size);

    const juce::SpinLock::ScopedTryLockType hold (lock);
    if (hold.isLocked())
        handedOver = written;
}

std::vector<float> LoadHistory::read (juce::uint32 serial) const
{
    Values copy;
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        copy = handedOver;
    }
    if (copy.serial != serial)
        return {};

    std::vector<float> values;
    values.reserve (static_cast<size_t> (copy.count));
    // Starts at the oldest value. Adding size keeps the dividend from going negative: with next 3
    // and count 5, the first index is (3 - 5 + 1024) % 1024 = 1022.
    for (int i = 0; i < copy.count; ++i)
        values.push_back (copy.ring[static_cast<size_t> ((copy.next + i - copy.count + size) % size)]);
    return values;
}
} // namespace trelka::plugin
