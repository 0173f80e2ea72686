/*
 * Decides what the view says and does about a new report, and returns it as data without showing
 * or opening anything.
 */
#include "editor/ReportArrival.h"

namespace trelka::plugin
{
juce::String reportNotOpenedText (const juce::File& folder)
{
    return "Report not opened: " + folder.getParentDirectory().getFileName() + ", " + folder.getFileName();
}

ReportArrival reportArrival (const Report& report, int previousId, bool openWhenDone)
{
    ReportArrival arrival;
    // The default arrival neither tells nor opens, so a first report the view did not start passes
    // silently.
    if (previousId < 0 && ! openWhenDone)
        return arrival;
    arrival.tell = true;
    arrival.statusLine = report.error.isEmpty() ? juce::String (reportSavedText)
                                                : "Report: " + report.error;
    arrival.open = openWhenDone && report.error.isEmpty();
    return arrival;
}
} // namespace trelka::plugin
