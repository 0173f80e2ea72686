/*
 * Implements a plug-in whose output can be worked out by hand, and the format that makes it from a
 * text identifier. TestFormat turns the identifier into Options, and the instance keeps them
 * unchanged for life, while its gain can be replaced by restored state. prepareToPlay must run
 * before processBlock, because it sizes the ring buffer that produces the delay. The hang events
 * and the instance count are shared by all instances, so tests using them affect one another
 * unless they reset them.
 */
#include "TestInstances.h"

namespace trelka::test
{
juce::WaitableEvent TestInstance::hangEntered;
// Manual reset: once signalled it stays so and lets every waiting instance through, until a test
// resets it.
juce::WaitableEvent TestInstance::hangRelease { true };
std::atomic<int> TestInstance::alive { 0 };

// The base class reads o.buses before o is moved from. The gain is then taken from options, not
// from o, which relies on options being declared before gain in the class.
TestInstance::TestInstance (Options o)
    : InProcessInstance (o.buses), options (std::move (o)), gain (options.gain)
{
    setLatencySamples (options.latency);
    ++alive;
}

TestInstance::~TestInstance()
{
    --alive;
}

void TestInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.pluginFormatName = "Test";
    description.fileOrIdentifier = options.identifier;
    description.uniqueId = 1;
}

void TestInstance::prepareToPlay (double, int block)
{
    preparedBlock = block;
    prepared = true;
    // One sample longer than the latency, so that a slot is read exactly `latency` samples after
    // it was written. At least two channels are kept, even for a mono layout.
    delay.setSize (juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels()), options.latency + 1);
    delay.clear();
    delayPos = 0;
}

void TestInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (options.hangs)
    {
        hangEntered.signal();
        hangRelease.wait (-1);
    }
    blockSizes.push_back (buffer.getNumSamples());
    // Input and MIDI are recorded before the code below overwrites the buffer and adds an event of
    // its own.
    lastInput.makeCopyOf (buffer);
    midiWasGiven = ! midi.isEmpty();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0); // output the host must drop

    const auto length = delay.getNumSamples();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // With latency 2 the ring has 3 slots: sample 0 is written to slot 0, and sample 2,
        // written to slot 2, reads slot 0. With latency 0 there is one slot, read and written at
        // once, so the write must come before the read.
        const auto readPos = (delayPos + 1) % length; // the sample written `latency` ago
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto ringChannel = juce::jmin (ch, delay.getNumChannels() - 1);
            delay.setSample (ringChannel, delayPos, gain * buffer.getSample (ch, i));
            buffer.setSample (ch, i, delay.getSample (ringChannel, readPos) + options.offset * static_cast<float> (ch + 1));
        }
        delayPos = readPos;
    }
}

bool TestInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (options.supports)
        return options.supports (layouts);
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* TestInstance::createEditor()
{
    return options.ownEditor ? new TestEditor (*this) : nullptr;
}

void TestInstance::getStateInformation (juce::MemoryBlock& destination)
{
    // The state is just the raw bytes of the current gain.
    destination.replaceAll (&gain, sizeof (gain));
}

void TestInstance::setStateInformation (const void* data, int size)
{
    // Data of any other size is ignored and the gain stays as it was.
    if (size == static_cast<int> (sizeof (gain)))
        std::memcpy (&gain, data, sizeof (gain));
}

TestEditor::TestEditor (juce::AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    setSize (320, 180);
}

juce::PluginDescription TestFormat::describe (const juce::String& identifier)
{
    juce::PluginDescription description;
    description.name = identifier;
    description.pluginFormatName = "Test";
    description.fileOrIdentifier = identifier;
    return description;
}

void TestFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                       PluginCreationCallback callback)
{
    // Runs before the identifier is examined, so it is also called for descriptions that then
    // fail.
    if (onCreate)
        onCreate();
    const auto fields = juce::StringArray::fromTokens (description.fileOrIdentifier, ":", {});
    // "test:0.5:64:editor" gives gain 0.5, latency 64 and an editor. "test:fail" has two fields
    // and ends here. A missing fourth field reads as an empty string, so neither option below is
    // set.
    if (fields.size() < 3 || fields[0] != "test")
    {
        callback (nullptr, {}); // no message of its own: the slot words one
        return;
    }
    TestInstance::Options options;
    options.gain = fields[1].getFloatValue();
    options.latency = fields[2].getIntValue();
    options.ownEditor = fields[3] == "editor";
    options.hangs = fields[3] == "hang";
    options.identifier = description.fileOrIdentifier;
    callback (std::make_unique<TestInstance> (options), {});
}

// Every sample is assigned, since a new AudioBuffer does not clear its memory. The function gets
// the channel first, then the sample index.
juce::AudioBuffer<float> makeBuffer (int channels, int samples, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, value (ch, i));
    return buffer;
}
} // namespace trelka::test
