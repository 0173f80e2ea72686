#include "processor/TrelkaProcessor.h"

#include "processor/ParameterLayouts.h"
#include "references/ReferenceFormat.h"

namespace trelka::plugin
{
namespace
{
template <typename ParameterType>
ParameterType* findParameter (juce::AudioProcessorValueTreeState& tree, const char* identifier)
{
    auto* parameter = dynamic_cast<ParameterType*> (tree.getParameter (identifier));
    jassert (parameter != nullptr);
    return parameter;
}
} // namespace

TrelkaProcessor::TrelkaProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    bypassParameter = findParameter<juce::AudioParameterBool> (parameters, "bypass");
    listenParameter = findParameter<juce::AudioParameterChoice> (parameters, "listen");
    outputParameter = findParameter<juce::AudioParameterFloat> (parameters, "output");

    formatManager.addDefaultFormats();
    formatManager.addFormat (new trelka::ReferenceFormat());
}

void TrelkaProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);
    prepared = true;
}

void TrelkaProcessor::releaseResources()
{
    prepared = false;
}

void TrelkaProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Stand-in until the slots' audio path lands: input and output share the buffer, so the
    // input passes through unchanged.
}

juce::AudioProcessorEditor* TrelkaProcessor::createEditor()
{
    // Stands in for the bench's own editor until it lands.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TrelkaProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    return input == output
        && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

void TrelkaProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::XmlElement root ("TRELKA");
    root.setAttribute ("version", 1);

    if (auto xml = parameters.copyState().createXml())
        root.addChildElement (xml.release());
    if (auto xml = settingsHolder.settings.copyState().createXml())
        root.addChildElement (xml.release());

    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("size", editorSizeIndex.load());
    ui->setAttribute ("scale", static_cast<double> (editorScale.load()));

    copyXmlToBinary (root, destination);
}

void TrelkaProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto root = getXmlFromBinary (data, sizeInBytes);
    if (root == nullptr || ! root->hasTagName ("TRELKA"))
        return;

    for (auto* tree : { &parameters, &settingsHolder.settings })
        if (auto* child = root->getChildByName (tree->state.getType()))
            tree->replaceState (juce::ValueTree::fromXml (*child));

    if (auto* ui = root->getChildByName ("UI"))
    {
        editorSizeIndex = juce::jlimit (0, 2, ui->getIntAttribute ("size", 1));
        editorScale = static_cast<float> (juce::jlimit (0.85, 2.0, ui->getDoubleAttribute ("scale", 1.0)));
    }
}
} // namespace trelka::plugin
