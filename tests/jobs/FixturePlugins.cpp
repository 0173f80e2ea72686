/*
 * Stands in for a plug-in format and its plug-ins, so that blocks can stall or cost time on
 * demand. The format puts a kind into a description's identifier and cuts it out again to create
 * an instance, whose kind then steers each processed block. Audio passes through unchanged. Static
 * members count instances and stalled blocks across the whole process.
 */
#include "FixturePlugins.h"

#include <chrono>

namespace trelka::test
{
std::atomic<int> FixtureInstance::alive { 0 };
std::atomic<int> FixtureInstance::hanging { 0 };
// Manual reset: one signal lets every waiting block go, and later ones pass until it is reset.
juce::WaitableEvent FixtureInstance::release { true };

FixtureInstance::FixtureInstance (juce::String kindToUse)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      kind (std::move (kindToUse))
{
    ++alive;
}

FixtureInstance::~FixtureInstance()
{
    --alive;
}

void FixtureInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description = FixtureFormat::describe (kind);
}

void FixtureInstance::prepareToPlay (double rate, int block)
{
    preparedRate = rate;
    preparedBlock = block;
    // Each preparation opens its own list of timings; a "spin" block writes to the last, so it
    // must come after one.
    blockSeconds.emplace_back();
}

void FixtureInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    ++blocks;
    if (kind == "hang")
    {
        ++hanging;
        release.wait();
        --hanging;
    }
    else if (kind == "spin")
    {
        const auto start = std::chrono::steady_clock::now();
        // Half the block's real-time duration: 512 samples at 48 kHz last 10.67 ms, so 5.33 ms of
        // busy waiting.
        const auto half = std::chrono::duration<double> (0.5 * buffer.getNumSamples() / preparedRate);
        auto now = start;
        while (now - start < half)
            now = std::chrono::steady_clock::now();
        blockSeconds.back().push_back (std::chrono::duration<double> (now - start).count());
    }
}

juce::PluginDescription FixtureFormat::describe (const juce::String& kind)
{
    juce::PluginDescription description;
    description.name = "Fixture " + kind;
    description.pluginFormatName = "Fixture";
    description.fileOrIdentifier = "fixture:" + kind;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

void FixtureFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                          PluginCreationCallback callback)
{
    if (allowed <= 0)
    {
        callback (nullptr, refusal);
        return;
    }
    --allowed;
    auto instance = std::make_unique<FixtureInstance> (description.fileOrIdentifier.fromFirstOccurrenceOf ("fixture:", false, false));
    // Taken before the move below empties the pointer.
    last = instance.get();
    callback (std::move (instance), {});
}
} // namespace trelka::test
