#pragma once

#include "jobs/Inspection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace trelka::plugin
{
// Stand-in for the CHECKS panel until it lands: it keeps what the view feeds it and draws nothing.
class ChecksView final : public juce::Component
{
public:
    // Stores the checks' and the analyser's last results, the name of the plug-in in slot A and
    // the inspector's status, and repaints, unless all four are what it holds already.
    void setResults (std::shared_ptr<const Inspection> newChecks, std::shared_ptr<const Inspection> newAnalyser,
                     const juce::String& newPluginName, const juce::String& newStatus);

    std::shared_ptr<const Inspection> checks;
    std::shared_ptr<const Inspection> analyser;
    juce::String pluginName;
    juce::String status;
};
} // namespace trelka::plugin
