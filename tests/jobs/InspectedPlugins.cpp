/*
 * Test plug-ins whose behaviour hangs on a kind string, and the format that makes them. The format
 * cuts the kind out of the description's identifier and hands it to a new instance, whose methods
 * compare it and do nothing special for a kind they don't handle, so "wire" leaves the buffer as
 * it came. Static atomics carry counts and the last "leftover" sample from one instance to the
 * next. "spin" needs a prepareToPlay before its first block: it divides by the prepared rate and
 * appends to the newest timing row.
 */
#include "InspectedPlugins.h"

#include <chrono>
#include <cmath>

namespace trelka::test
{
namespace
{
struct UnautomatableParameter final : juce::AudioParameterFloat
{
    UnautomatableParameter() : juce::AudioParameterFloat (juce::ParameterID { "fixed", 1 }, "Fixed", 0.0f, 1.0f, 0.0f) {}
    bool isAutomatable() const override { return false; }
};
} // namespace

std::atomic<int> InspectedInstance::alive { 0 };
std::atomic<int> InspectedInstance::hanging { 0 };
std::atomic<int> InspectedInstance::saves { 0 };
// Manual reset: once signalled it stays so and lets later blocks through too, until a test calls
// reset().
juce::WaitableEvent InspectedInstance::release { true };
std::atomic<float> InspectedInstance::leftBehind { 0.0f };

InspectedInstance::InspectedInstance (juce::String kindToUse)
    : InProcessInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      kind (std::move (kindToUse))
{
    ++alive;
    if (kind != "many")
        return;
    // Plain parameters are what an in-process plug-in has; AudioPluginInstance hides addParameter.
    auto& processor = static_cast<juce::AudioProcessor&> (*this);
    // Added first, so it takes index 0 and a parameter's index differs from its place among the
    // automatable ones.
    processor.addParameter (new UnautomatableParameter());
    for (int i = 1; i <= 30; ++i)
        processor.addParameter (new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 }, "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
}

InspectedInstance::~InspectedInstance()
{
    --alive;
}

void InspectedInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description = InspectedFormat::describe (kind);
}

void InspectedInstance::prepareToPlay (double rate, int block)
{
    preparedRate = rate;
    preparedBlock = block;
    // Later preparations keep the residue as far as it has faded, rather than picking up a new
    // one.
    if (kind == "leftover" && ! residueTaken)
    {
        residue = leftBehind.load();
        residueTaken = true;
    }
    blockSeconds.emplace_back();
    blockStarts.emplace_back();
}

void InspectedInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    ++blocks;
    if (kind == "hang")
    {
        // Raised before the wait, so that a test polling it knows the block has been entered.
        ++hanging;
        release.wait();
        --hanging;
    }
    else if (kind == "spin")
    {
        const auto start = std::chrono::steady_clock::now();
        // Half the block's duration: 512 samples at 48 kHz give 5.33 ms.
        const auto half = std::chrono::duration<double> (0.5 * buffer.getNumSamples() / preparedRate);
        auto now = start;
        while (now - start < half)
            now = std::chrono::steady_clock::now();
        blockSeconds.back().push_back (std::chrono::duration<double> (now - start).count());
        blockStarts.back().push_back (std::chrono::duration<double> (start.time_since_epoch()).count());
    }
    else if (kind == "leftover")
    {
        auto last = 0.0f;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* x = buffer.getWritePointer (c);
                x[i] += static_cast<float> (residue);
                if (x[i] != 0.0f)
                    last = x[i];
            }
            // Fades once per sample frame, after every channel got the same value. The cut to
            // exact zero ends the tail: from 0.5 it takes about 27000 samples.
            residue = std::abs (residue) < 1.0e-12 ? 0.0 : residue * 0.999;
        }
        // A silent block keeps the earlier value.
        if (last != 0.0f)
            leftBehind = last;
    }
    else if (kind.startsWith ("blocky") && buffer.getNumSamples() > 0)
    {
        // The level follows the six letters of "blocky": "blocky-120" gives -120 dB, a mark of
        // 0.000001.
        const auto mark = static_cast<float> (std::pow (10.0, kind.substring (6).getDoubleValue() / 20.0));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.getWritePointer (c)[0] += mark;
    }
}

void InspectedInstance::getStateInformation (juce::MemoryBlock& destination)
{
    if (kind == "counter")
    {
        // The copy keeps this save's own number even if another instance saves meanwhile.
        const int stamp = ++saves;
        destination.replaceAll (&stamp, sizeof (stamp));
    }
}

juce::PluginDescription InspectedFormat::describe (const juce::String& kind)
{
    juce::PluginDescription description;
    description.name = "Inspected " + kind;
    description.pluginFormatName = "Inspected";
    description.fileOrIdentifier = "inspected:" + kind;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

void InspectedFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                          PluginCreationCallback callback)
{
    // A refusal still calls back, with a null instance. With 2 allowed, the third request is the
    // first refused.
    if (allowed <= 0)
    {
        callback (nullptr, refusal);
        return;
    }
    --allowed;
    auto instance = std::make_unique<InspectedInstance> (description.fileOrIdentifier.fromFirstOccurrenceOf ("inspected:", false, false));
    // Taken before the move empties the pointer; it doesn't own the instance and dangles once that
    // is deleted.
    last = instance.get();
    callback (std::move (instance), {});
}
} // namespace trelka::test
