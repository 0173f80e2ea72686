#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace trelka::plugin
{
// How long a worker's job has been inside its current call into a plug-in: the one sure sign of
// a plug-in that hangs. The bench's own computations, however long, never count, and neither
// does the time between calls; a worker's owner polls it and gives up on a job that stays inside
// one call for too long.
class PluginCallWatch
{
public:
    // Held around each call into the plug-in, on the job's thread; a null watch watches nothing.
    class Call
    {
    public:
        explicit Call (PluginCallWatch* watchToUse) noexcept;
        ~Call();

    private:
        PluginCallWatch* watch;
        JUCE_DECLARE_NON_COPYABLE (Call)
    };

    // Any thread. Milliseconds the current call has lasted; 0 outside a call.
    juce::uint32 millisecondsInside() const noexcept;

private:
    std::atomic<juce::uint32> since { 0 }; // the millisecond counter at the call's start; 0 outside one
};
} // namespace trelka::plugin
