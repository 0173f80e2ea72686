#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace trelka::test
{
// How long a test waits for an event before it fails. Workers run at low priority, and a busy
// machine (or a sanitizer) may keep them from a core for long; a passing test never waits it out.
inline constexpr int generousWaitMs = 60000;

// Runs the message loop (the test thread is JUCE's message thread) until the condition holds or
// the time is up; whether it holds.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
} // namespace trelka::test
