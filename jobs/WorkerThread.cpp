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

void WorkerThread::askToExit()
{
    runner->state->exitRequested = true;
    runner->signalThreadShouldExit();
    runner->state->wake();
}

bool WorkerThread::stop()
{
    if (runner == nullptr)
        return ! abandoned;

    askToExit();
    if (runner->waitForThreadToExit (stopTimeout))
    {
        runner.reset();
        return true;
    }

    giveUp();
    return false;
}

void WorkerThread::giveUp()
{
    if (runner == nullptr)
        return;

    askToExit();
    abandon (runner);
    abandoned = true;
}
} // namespace trelka::plugin
