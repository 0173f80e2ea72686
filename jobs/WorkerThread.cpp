#include "jobs/WorkerThread.h"

namespace trelka::plugin
{
// The JUCE thread, holding its own pointer to the state. Abandoning it means never deleting it:
// its destructor would wait for the thread for ever, and the pointer it holds keeps the state.
class WorkerThread::Runner final : public juce::Thread
{
public:
    Runner (const juce::String& name, int wakeMilliseconds, std::shared_ptr<State> sharedState)
        : juce::Thread (name), wakeInterval (wakeMilliseconds), state (std::move (sharedState))
    {
    }

    void run() override
    {
        while (! state->threadShouldExit())
        {
            state->wakeEvent.wait (wakeInterval);
            if (state->threadShouldExit())
                break;
            state->step();
        }
    }

    const int wakeInterval;
    const std::shared_ptr<State> state;
};

WorkerThread::WorkerThread (const juce::String& threadName,
                            int wakeMilliseconds,
                            int stopTimeoutMilliseconds,
                            std::shared_ptr<State> state)
    : stopTimeout (stopTimeoutMilliseconds),
      runner (std::make_unique<Runner> (threadName, wakeMilliseconds, std::move (state)))
{
    runner->startThread (juce::Thread::Priority::low);
}

WorkerThread::~WorkerThread()
{
    stop();
}

bool WorkerThread::stop()
{
    if (runner == nullptr)
        return ! abandoned;

    runner->state->exitRequested = true;
    runner->signalThreadShouldExit();
    runner->state->wake();

    if (runner->waitForThreadToExit (stopTimeout))
    {
        runner.reset();
        return true;
    }

    abandon (runner);
    abandoned = true;
    return false;
}
} // namespace trelka::plugin
