/*
 * Carries the shared measurement settings to the twins and the probe engine; each parameter change
 * maps and hands over the whole set again, whichever parameter moved.
 */
#include "processor/TrelkaProcessor.h"

#include "processor/SettingsMapping.h"

namespace trelka::plugin
{
void TrelkaProcessor::parameterChanged (const juce::String&, float)
{
    applySettings();
}

void TrelkaProcessor::applySettings()
{
    const auto choice = mapMeasurementSettings (readMeasurementSettings (settingsHolder.settings));
    for (auto& twin : twins)
    {
        twin->setSettings (choice.twin);
        twin->setLive (choice.live);
    }
    probeEngine.mode = choice.probeMode;
}
} // namespace trelka::plugin
