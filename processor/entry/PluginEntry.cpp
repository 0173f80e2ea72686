#include "processor/TrelkaProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point is the one place that knows both the processor and the editor above it.
    // Until the bench's own editor lands, JUCE's generic editor stands in for it.
    trelka::plugin::TrelkaProcessor::setEditorFactory ([] (trelka::plugin::TrelkaProcessor& processor) -> juce::AudioProcessorEditor*
                                                       { return new juce::GenericAudioProcessorEditor (processor); });
    return new trelka::plugin::TrelkaProcessor();
}
