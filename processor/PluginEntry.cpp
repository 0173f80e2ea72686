/*
 * Gives JUCE's plug-in wrapper a new processor, which the caller owns.
 */
#include "processor/TrelkaProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new trelka::plugin::TrelkaProcessor();
}
