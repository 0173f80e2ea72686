/*
 * Implements a stereo gain plug-in that a test can hold or break, together with the format that
 * builds it. The format splits the gains out of an identifier, the instance keeps them in two
 * parameters, processBlock reads them for each block, and the state functions carry them as raw
 * struct bytes. The format hands its own two gates to the instances it makes, so closing one holds
 * the slot's instance and the twin's alike. To let go, clear closed first and then signal opened.
 */
#include "TwinFixture.h"

#include <stdexcept>

namespace trelka::test
{
namespace
{
class FixedParameter final : public juce::AudioParameterFloat
{
public:
    FixedParameter() : juce::AudioParameterFloat (juce::ParameterID { "mode", 1 }, "Mode", 0.0f, 1.0f, 0.0f) {}
    bool isAutomatable() const override { return false; }
};

// Saved and restored as raw bytes, so it must stay trivially copyable; its size is the one check
// made on reading.
struct SavedState
{
    float left, right, mode;
    int program;
};
} // namespace

// The gain is halved to fit the normalised range: 0.5 is stored as 0.25, and 2 as 1.
GatedGain::GatedGain (const juce::String& id, const juce::String& name, float gain, std::shared_ptr<Gate> gateToUse)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { id, 1 }, name),
      value (gain / 2.0f),
      defaultValue (gain / 2.0f),
      gate (std::move (gateToUse))
{
}

GatedGain& GatedGain::operator= (float gain)
{
    // Ends in setValue, so it waits at a closed gate too; listeners are told after that.
    setValueNotifyingHost (gain / 2.0f);
    return *this;
}

void GatedGain::setValue (float newValue)
{
    if (gate->closed)
    {
        // Signalled before the wait, so the test learns that the call is inside. Clearing closed
        // does not free a call already waiting; opened does.
        gate->entered.signal();
        gate->opened.wait (-1);
    }
    value = newValue;
}

FixtureInstance::FixtureInstance (float leftGain, float rightGain, std::shared_ptr<Gate> gateToUse,
                                  std::shared_ptr<Gate> parameterGate)
    : InProcessInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      gate (std::move (gateToUse))
{
    // Plain parameters are enough here; a hosted instance would wrap its own.
    auto& processor = static_cast<juce::AudioProcessor&> (*this);
    // The processor owns the parameters, so these pointers last as long as it does.
    processor.addParameter (left = new GatedGain ("left", "Left", leftGain, parameterGate));
    processor.addParameter (right = new GatedGain ("right", "Right", rightGain, parameterGate));
    processor.addParameter (mode = new FixedParameter());
}

void FixtureInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = getName();
    description.pluginFormatName = "Fixture";
    description.fileOrIdentifier = "fixture:" + juce::String (left->get()) + ":" + juce::String (right->get());
    description.uniqueId = 2;
}

void FixtureInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (gate->closed)
    {
        gate->entered.signal();
        gate->opened.wait (-1);
    }
    // Checked after the hold, so a held block can still be made to throw on its release.
    if (gate->throws)
        throw std::runtime_error ("the fixture broke");
    longestBlock = juce::jmax (longestBlock.load(), buffer.getNumSamples());
    buffer.applyGain (0, 0, buffer.getNumSamples(), left->get());
    if (buffer.getNumChannels() > 1)
        buffer.applyGain (1, 0, buffer.getNumSamples(), right->get());
}

void FixtureInstance::getStateInformation (juce::MemoryBlock& destination)
{
    const SavedState state { left->get(), right->get(), mode->get(), program.load() };
    destination.replaceAll (&state, sizeof (state));
}

void FixtureInstance::setStateInformation (const void* data, int size)
{
    // Counted before the size check, so a refused state counts as well.
    ++statesGiven;
    if (size != static_cast<int> (sizeof (SavedState)))
        return;
    SavedState state;
    std::memcpy (&state, data, sizeof (state));
    *left = state.left;
    *right = state.right;
    *mode = state.mode;
    // Stored last: whoever sees the new program sees the restored gains too.
    program = state.program;
}

juce::PluginDescription FixtureFormat::describe (const juce::String& identifier)
{
    juce::PluginDescription description;
    description.name = "Fixture";
    description.pluginFormatName = "Fixture";
    description.fileOrIdentifier = identifier;
    description.uniqueId = 2;
    return description;
}

void FixtureFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                          PluginCreationCallback callback)
{
    const auto identifier = openAs.isNotEmpty() ? openAs : description.fileOrIdentifier;
    const auto tokens = juce::StringArray::fromTokens (identifier, ":", {});
    // "fixture:1:0.5" gives three tokens, "fixture:fail" two.
    if (tokens.size() != 3)
    {
        callback (nullptr, tokens[1] == "mute" ? juce::String() : juce::String ("the fixture refused"));
        return;
    }
    auto instance = std::make_unique<FixtureInstance> (tokens[1].getFloatValue(), tokens[2].getFloatValue(), gate,
                                                       parameterGate);
    // Noted before the move empties the pointer; the list owns nothing.
    made.push_back (instance.get());
    callback (std::move (instance), {});
}
} // namespace trelka::test
