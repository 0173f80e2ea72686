#include "jobs/OnMessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

namespace trelka::plugin
{
namespace
{
// Owned jointly by the waiting worker and the posted call, so whichever lets go last frees it.
struct Shared
{
    std::function<void()> function;
    juce::WaitableEvent done;
    std::atomic<bool> cancelled { false };
    std::atomic<bool> finished { false };
    std::exception_ptr error;
    // Held by the posted call while it runs; the worker only try-locks it, so giving up and
    // starting the function exclude each other.
    juce::CriticalSection lock;
};
} // namespace

void onMessageThread (const trelka::JobControl& job, std::function<void()> function)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        function();
        return;
    }

    auto shared = std::make_shared<Shared>();
    shared->function = std::move (function);

    juce::MessageManager::callAsync ([shared]
    {
        const juce::ScopedLock running (shared->lock);
        if (! shared->cancelled)
        {
            // An exception must neither escape into the message loop nor leave the worker
            // without an answer: it travels back to the worker.
            try
            {
                shared->function();
            }
            catch (...)
            {
                shared->error = std::current_exception();
            }
        }
        shared->finished = true;
        shared->done.signal();
    });

    while (! shared->done.wait (20))
    {
        if (! job.isCancelled())
            continue;

        const juce::ScopedTryLock notRunning (shared->lock);
        if (! notRunning.isLocked())
            continue; // running right now: wait for its end
        if (shared->finished)
            break;
        shared->cancelled = true;
        throw trelka::Cancelled();
    }

    // The worker takes the error out before it rethrows it, so the exception dies on the worker:
    // left in the shared state, it could be freed by the message thread letting go of the call
    // after the worker had read it, through a count the standard library keeps out of the thread
    // checker's sight (a race it reported once in a loaded run).
    if (auto error = std::exchange (shared->error, nullptr); error != nullptr)
        std::rethrow_exception (error);
}
} // namespace trelka::plugin
