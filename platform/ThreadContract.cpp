/*
 * Ends the process when code bound to JUCE's message thread runs on another; one process-wide
 * flag, set from the start in debug builds and otherwise by enforceThreadContracts, turns the
 * check on.
 */
#include "platform/ThreadContract.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace trelka
{
namespace
{
#if JUCE_DEBUG
std::atomic<bool> enforced { true };
#else
std::atomic<bool> enforced { false };
#endif
} // namespace

void enforceThreadContracts()
{
    enforced = true;
}

void checkMessageThread (const char* file, int line)
{
    if (! enforced.load (std::memory_order_relaxed) || juce::MessageManager::existsAndIsCurrentThread())
        return;
    std::fprintf (stderr, "%s:%d: called off the message thread\n", file, line);
    std::fflush (stderr);
    std::abort();
}
} // namespace trelka
