#include "processor/TrelkaProcessor.h"
#include "editor/TrelkaEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point is the one place that knows both the processor and the editor above it.
    trelka::plugin::TrelkaProcessor::setEditorFactory ([] (trelka::plugin::TrelkaProcessor& processor) -> juce::AudioProcessorEditor*
                                                       { return new trelka::plugin::TrelkaEditor (processor); });
    return new trelka::plugin::TrelkaProcessor();
}
