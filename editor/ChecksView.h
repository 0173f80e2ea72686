#pragma once

#include "jobs/Inspection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace trelka::plugin
{
// The panel of the CHECKS tab: the lines of the inspector's last checks of slot A's plug-in and
// of the analyser's last verification, each with a status icon, a name and a detail. Text and
// icons only, over the main view's dark panel. Message thread.
class ChecksView final : public juce::Component
{
public:
    // Stores the checks' and the analyser's last results, the name of the plug-in in slot A, the
    // inspector's status and what slot A is at now, and repaints, unless all five are what it
    // holds already.
    void setResults (std::shared_ptr<const Inspection> newChecks, std::shared_ptr<const Inspection> newAnalyser,
                     const juce::String& newPluginName, const juce::String& newStatus, const SettingsStamp& newNow);

    void paint (juce::Graphics& g) override;

    // The icon of a line's status (CheckStatus as a number) in the square x, y, w, h: a tick, a
    // disc with a cross, a circle half filled, an empty circle, or a dash.
    static void drawStatusIcon (juce::Graphics& g, int status, float x, float y, float w, float h);

    std::shared_ptr<const Inspection> checks;
    std::shared_ptr<const Inspection> analyser;
    juce::String pluginName;
    juce::String status;
    SettingsStamp now;
};
} // namespace trelka::plugin
