/*
 * Joins two nested folder names onto the per-user application data directory JUCE reports.
 */
#include "platform/DataFolder.h"

namespace trelka::plugin
{
juce::File getDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Corvane Audio")
        .getChildFile ("Trelka");
}
} // namespace trelka::plugin
