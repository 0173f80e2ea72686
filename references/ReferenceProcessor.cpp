/*
 * Gives the built-in processors their plug-in interface, so that a subclass supplies little more
 * than the arithmetic for one sample. prepareToPlay sets the subclass up for the sample rate and
 * clears its history; each block then refreshes the parameters and runs the samples in place. The
 * parameters a subclass adds also make up the saved state, XML keyed by parameter id. The spec
 * that rebuilds the same processor travels in the plug-in description instead.
 */
#include "references/ReferenceProcessor.h"

#include "platform/NumberText.h"
#include "platform/XmlReader.h"

#include <cmath>

namespace trelka
{
ReferenceProcessor::ReferenceProcessor (const juce::String& kind, const juce::String& name,
                                        const juce::String& spec)
    : juce::AudioPluginInstance (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      processorKind (kind),
      displayName (name),
      processorSpec (spec)
{
}

const juce::String ReferenceProcessor::getName() const
{
    return displayName;
}

void ReferenceProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // Preparation comes before the reset, so that whatever a subclass sizes for the new rate is
    // cleared at its new size.
    prepareState (newSampleRate, maximumBlockSize);
    resetState();
}

void ReferenceProcessor::releaseResources()
{
}

void ReferenceProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Refreshed before the loops because channel 0 runs through the whole block before channel 1
    // starts: a change taken up in between would give the two channels different coefficients. For
    // the same reason a subclass with memory must keep it per channel.
    updateParameters();

    const auto channels = juce::jmin (buffer.getNumChannels(), 2);
    for (int c = 0; c < channels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = static_cast<float> (processSample (c, static_cast<double> (samples[i])));
    }
}

double ReferenceProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool ReferenceProcessor::acceptsMidi() const
{
    return false;
}

bool ReferenceProcessor::producesMidi() const
{
    return false;
}

void ReferenceProcessor::reset()
{
    resetState();
}

juce::AudioProcessorParameter* ReferenceProcessor::getBypassParameter() const
{
    return nullptr;
}

juce::AudioProcessorEditor* ReferenceProcessor::createEditor()
{
    return nullptr;
}

bool ReferenceProcessor::hasEditor() const
{
    return false;
}

int ReferenceProcessor::getNumPrograms()
{
    return 1;
}

int ReferenceProcessor::getCurrentProgram()
{
    return 0;
}

void ReferenceProcessor::setCurrentProgram (int)
{
}

const juce::String ReferenceProcessor::getProgramName (int)
{
    return {};
}

void ReferenceProcessor::changeProgramName (int, const juce::String&)
{
}

void ReferenceProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement element ("REFERENCE");
    // A parameter with the id "spec" would overwrite this attribute. Values are stored normalised,
    // so changing a range changes what old states mean: 0.5 of a linear 0 to 10 is 5, but of 0 to
    // 20 it is 10.
    element.setAttribute ("spec", processorSpec);

    for (auto* parameter : getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            element.setAttribute (hosted->getParameterID(), static_cast<double> (hosted->getValue()));

    copyXmlToBinary (element, destination);
}

// Parameters are matched by id, so one that the state lacks keeps its current value.
// ReferenceParameter::setValue does the clamping: a stored 1.5 arrives as 1.
void ReferenceProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A state comes from outside: a saved state or a host.
    juce::String error;
    // A negative size becomes 0, as the cast alone would turn it into a huge unsigned length.
    const auto element = readXmlFromBinary (data, sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0, error);
    if (element == nullptr || ! element->hasTagName ("REFERENCE"))
        return;

    // The kind of processor comes from its identifier, never from its state: "spec" is not read.
    // A value that is not a finite number leaves its parameter as it is.
    for (auto* parameter : getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (element->hasAttribute (hosted->getParameterID()))
                if (const auto value = readDouble (element->getStringAttribute (hosted->getParameterID())); std::isfinite (value))
                    hosted->setValueNotifyingHost (static_cast<float> (value));
}

bool ReferenceProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must match because each channel is overwritten with its own result: mono to
    // mono and stereo to stereo pass, mono to stereo does not.
    const auto input = layouts.getMainInputChannelSet();
    return ! input.isDisabled() && input == layouts.getMainOutputChannelSet() && input.size() <= 2;
}

void ReferenceProcessor::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = displayName;
    description.descriptiveName = displayName;
    description.pluginFormatName = "Reference";
    description.category = "Reference";
    description.manufacturerName = "Corvane Audio";
    description.version = "1.0";
    // describeReference cuts off this prefix and parses the rest, so the spec "tanh:5" survives
    // the round trip as "builtin:tanh:5".
    description.fileOrIdentifier = "builtin:" + processorSpec;
    // The id depends on the kind alone: "tanh:2" and "tanh:5" share it, and only fileOrIdentifier
    // tells them apart.
    description.uniqueId = processorKind.hashCode();
    description.deprecatedUid = processorKind.hashCode();
    description.isInstrument = false;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    description.hasSharedContainer = false;
    description.hasARAExtension = false;
}

void ReferenceProcessor::noteClamped (const juce::String& what, double asked, double used, const juce::String& unit)
{
    // Whole numbers whole (a count of samples), others in the general form; ":1" of a ratio
    // follows its number, any other unit stands apart from it.
    const auto withUnit = [&unit] (double value)
    {
        // The bound keeps the cast within the 64-bit range; infinities and NaN fail the test and
        // take the general form.
        const auto number = std::abs (value) < 1.0e15 && value == std::round (value) ? juce::String (static_cast<juce::int64> (value))
                                                                                      : juce::String (value);
        return number + (unit.isEmpty() || unit.startsWithChar (':') ? unit : " " + unit);
    };
    clampNotes.add (what + " " + withUnit (asked) + " is out of range: clamped to " + withUnit (used));
}

ReferenceParameter* ReferenceProcessor::addReferenceParameter (const juce::String& id, const juce::String& name,
                                                               const juce::String& label,
                                                               juce::NormalisableRange<float> range,
                                                               float plainDefault)
{
    // ReferenceParameter clamps its default by itself; the same clamp is done here to learn
    // whether a note is due. A drive of 50 against a maximum of 20 adds "Drive 50 is out of range:
    // clamped to 20".
    if (const auto used = juce::jlimit (range.start, range.end, plainDefault); used != plainDefault)
        noteClamped (name, plainDefault, used, label);
    auto parameter = std::make_unique<ReferenceParameter> (id, name, label, range, plainDefault);
    // Taken before the move, which leaves the unique_ptr empty.
    auto* raw = parameter.get();
    addHostedParameter (std::move (parameter));
    return raw;
}
} // namespace trelka
