// The export menu: the chart as PNG, its curves as CSV or on the clipboard, and the full report.

#include "editor/MainView.h"

#include "engine/SampleRates.h"
#include "processor/TrelkaProcessor.h"
#include "report/ReportFolder.h"
#include "editor/Choosers.h"
#include "editor/CurvesCsv.h"
#include "editor/ViewMenus.h"

namespace trelka::plugin
{
// Built afresh for each call from whether slot A is loaded, whether a report is being written and
// how long the probe sequence lasts, so an old menu must not be kept and shown again.
juce::PopupMenu MainView::exportMenu() const
{
    return makeExportMenu (slotLoaded (0), processor.getReporter().isBusy(), processor.getProbeEngine().sequenceSeconds());
}

void MainView::showExportMenu()
{
    showMenuFor (exportMenu(), look, exportKey, *this, [] (MainView& view, int id) { view.onExportChosen (id); });
}

// The report, the probe sequence and the clipboard copy are dealt with inside the switch; the two
// file exports break out of it and share the dialog below. An id that matches no case does
// nothing.
void MainView::onExportChosen (int id)
{
    switch (id)
    {
        case exportFullReport:
            startReport (true);
            return;
        case exportProbeSequence:
            saveProbeSequence();
            return;
        case copyCurvesCsv:
            juce::SystemClipboard::copyTextToClipboard (curvesAsCsv());
            statusLine = "Curves copied";
            repaint();
            return;
        case exportChartPng:
        case exportCurvesCsv:
            break;
        default:
            return;
    }

    // Taken now, so the file holds what the screen showed when the item was chosen.
    ChartExport content;
    // This flag tells which of the two fields is filled: image for a PNG, csv otherwise.
    content.png = id == exportChartPng;
    if (content.png)
        content.image = chartSnapshot();
    else
        content.csv = curvesAsCsv();

    exportFolder().createDirectory(); // a failure leaves the dialog to start elsewhere
    const auto now = juce::Time::getCurrentTime();
    const auto spec = content.png ? chartChooser (now) : curvesChooser (now);
    // Held in a member because launchAsync returns at once: a local chooser would be destroyed
    // here and take its dialog with it.
    fileChooser = makeChooser (spec);
    // The dialog can outlast the view, hence the SafePointer; content is captured by copy because
    // the local is gone when the answer comes.
    fileChooser->launchAsync (spec.flags,
                              [safe = juce::Component::SafePointer<MainView> (this), content] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->onExportFileChosen (chooser.getResult(), content);
                              });
}

void MainView::onExportFileChosen (const juce::File& file, const ChartExport& content)
{
    // A cancelled dialog gives an empty File; the status line then stays as it was.
    if (file == juce::File())
        return;
    statusLine = exportStatus (file, saveChartExport (file, content));
    repaint();
}

juce::String MainView::curvesAsCsv() const
{
    // The qualifier is needed: inside the member, the bare name would find this member and not the
    // free function that writes the CSV.
    return plugin::curvesAsCsv (chart.getCurves(), chart.getXAxis().unit, chart.getYAxis().unit);
}

juce::Image MainView::chartSnapshot()
{
    // Clipped to the view's bounds and drawn at twice the size: an area of 800 by 400 gives an
    // image of 1600 by 800.
    return createComponentSnapshot (contentArea().getIntersection (getLocalBounds()), true, 2.0f);
}

void MainView::startReport (bool openWhenDone)
{
    juce::String error;
    const auto started = processor.startReport (defaultReportFolder(), error);
    statusLine = started ? juce::String() : "Report: " + error;
    // Set only when the start succeeded, so a refused report is not waited for.
    openReportWhenDone = openWhenDone && started;
    // Called directly so that the view takes in the new state now and not at the next tick.
    timerCallback();
    repaint();
}
} // namespace trelka::plugin
