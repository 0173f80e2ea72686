#pragma once

#include "report/Report.h"

namespace trelka::plugin
{
// The status line for a report that was written.
inline constexpr const char* reportSavedText = "Report saved in Documents, Corvane Trelka, Reports";

// The status line for a report whose page no application took: where to find it, down to its
// own folder ("Report not opened: Reports, 2026-12-16 03-20-00 Gain"), its date first so that
// the status block's 60 characters keep what tells it apart.
juce::String reportNotOpenedText (const juce::File& folder);

// What the main view does with a report it sees for the first time.
struct ReportArrival
{
    bool tell = false;       // statusLine is to be shown
    juce::String statusLine; // "Report saved in Documents, Corvane Trelka, Reports" or "Report: " + the error
    bool open = false;       // the page is to be opened
};

// A report is told about unless it is the first the view sees (previousId below 0) and the view
// did not start it; its page is opened only when the view started it to be opened and it has no
// error.
ReportArrival reportArrival (const Report& report, int previousId, bool openWhenDone);
} // namespace trelka::plugin
