#include "jobs/PluginCallWatch.h"

namespace trelka::plugin
{
PluginCallWatch::Call::Call (PluginCallWatch* watchToUse) noexcept : watch (watchToUse)
{
    // The counter may read 0 just after it wrapped; 0 means "outside a call".
    if (watch != nullptr)
        watch->since = juce::jmax (static_cast<juce::uint32> (1), juce::Time::getMillisecondCounter());
}

PluginCallWatch::Call::~Call()
{
    if (watch != nullptr)
        watch->since = 0;
}

juce::uint32 PluginCallWatch::millisecondsInside() const noexcept
{
    const auto start = since.load();
    return start == 0 ? 0 : juce::Time::getMillisecondCounter() - start;
}
} // namespace trelka::plugin
