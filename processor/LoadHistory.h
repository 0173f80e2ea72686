#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace trelka::plugin
{
// Slot A's processing load in the DAW, one value per processed chunk, in percent of real time.
// The audio thread writes it without ever waiting; the message thread reads a copy that the
// audio thread hands over under the history's own lock whenever it finds the lock free. The
// values belong to one plug-in instance, named by its slot serial: a value of another instance
// starts the history afresh, and a reader asking for another instance's values gets none.
class LoadHistory
{
public:
    static constexpr int size = 1024;

    // Audio thread. Appends a value of the instance with this serial, then tries the lock once
    // to hand the history over; a busy lock leaves that to a later value.
    void add (juce::uint32 serial, float value) noexcept;

    // Any thread but the audio thread. The values of the instance with this serial, oldest
    // first, at most `size`; empty when the values handed over are another instance's. The
    // newest value may be a few chunks old.
    std::vector<float> read (juce::uint32 serial) const;

private:
    struct Values
    {
        std::array<float, size> ring {};
        int next = 0;  // where the next value goes
        int count = 0; // values in the ring, at most size
        juce::uint32 serial = 0;
    };

    Values written;               // the audio thread's own
    mutable juce::SpinLock lock;  // guards handedOver; the audio thread only ever tries it
    Values handedOver;
};
} // namespace trelka::plugin
