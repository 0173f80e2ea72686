// Reference specs, as typed or restored: parsed directly, as an identifier through the format,
// and, when they make a processor, run for a block and given the text as a parameter value.
#include "references/ReferenceFormat.h"
#include "references/ReferenceSpec.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto spec = trelka::fuzz::rawText (data, size);
    juce::String error;
    if (auto reference = trelka::parseReferenceSpec (spec, error))
    {
        reference->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        for (int i = 0; i < 64; ++i)
            block.setSample (i % 2, i, (i % 7 - 3) * 0.25f);
        juce::MidiBuffer midi;
        reference->processBlock (block, midi);
        for (auto* parameter : reference->getParameters())
            parameter->setValue (parameter->getValueForText (spec));
        reference->processBlock (block, midi);
    }

    // The same bytes behind the prefix, never joined as JUCE strings: JUCE's concatenation
    // would itself read past the end of text that is not UTF-8.
    const auto prefixed = "builtin:" + std::string (reinterpret_cast<const char*> (data), size);
    const auto identifier = trelka::fuzz::rawText (reinterpret_cast<const uint8_t*> (prefixed.data()), prefixed.size());
    juce::PluginDescription description;
    trelka::describeReference (identifier, description);

    static juce::AudioPluginFormatManager formats;
    if (formats.getNumFormats() == 0)
        formats.addFormat (new trelka::ReferenceFormat());
    description.pluginFormatName = "Reference";
    description.fileOrIdentifier = identifier;
    formats.createPluginInstance (description, 48000.0, 64, error);
    return 0;
}
