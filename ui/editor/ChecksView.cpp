/*
 * Stores the latest results and texts for the panel, and repaints only on a change.
 */
#include "ui/editor/ChecksView.h"

namespace trelka::plugin
{
void ChecksView::setResults (std::shared_ptr<const Inspection> newChecks, std::shared_ptr<const Inspection> newAnalyser,
                             const juce::String& newPluginName, const juce::String& newStatus)
{
    // Results compare by pointer, so a new Inspection with equal content still repaints.
    if (newChecks == checks && newAnalyser == analyser && newPluginName == pluginName && newStatus == status)
        return;
    checks = std::move (newChecks);
    analyser = std::move (newAnalyser);
    pluginName = newPluginName;
    status = newStatus;
    repaint();
}
} // namespace trelka::plugin
