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
    // The choice's probe mode waits for the probe engine, which takes it once it lands.
    const auto choice = mapMeasurementSettings (readMeasurementSettings (settingsHolder.settings));
    for (auto& twin : twins)
    {
        twin->setSettings (choice.twin);
        twin->setLive (choice.live);
    }
}
} // namespace trelka::plugin
