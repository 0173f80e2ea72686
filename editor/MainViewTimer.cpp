// The main view's loop and commands: every tick takes in what the workers published, and only a
// change refreshes the header and rebuilds the chart.

#include "editor/MainView.h"

#include "engine/SampleRates.h"
#include "processor/SettingsFile.h"
#include "processor/TrelkaProcessor.h"
#include "editor/HeldCurves.h"
#include "editor/LongSweepWait.h"
#include "editor/Presets.h"
#include "editor/ReportArrival.h"
#include "editor/Tabs.h"

namespace trelka::plugin
{
void MainView::timerCallback()
{
    bool header = false;
    bool changed = false;
    bool statusMoved = false; // only the status block needs painting again

    if (const auto count = processor.getLayoutCount(); count != lastChangeCount)
    {
        lastChangeCount = count;
        header = changed = true;
    }

    if (auto latest = processor.getTwin (0).getResult())
    {
        if (latest->id != lastIdA)
        {
            lastIdA = latest->id;
            resultA = std::move (latest);
            header = changed = true;
        }
    }
    else if (resultA != nullptr)
    {
        resultA.reset();
        lastIdA = -1;
        header = changed = true;
    }

    // A new result of B changes no key; losing it (B unloaded) does.
    if (auto latest = processor.getTwin (1).getResult())
    {
        if (latest->id != lastIdB)
        {
            lastIdB = latest->id;
            resultB = std::move (latest);
            changed = true;
        }
    }
    else if (resultB != nullptr)
    {
        resultB.reset();
        lastIdB = -1;
        header = changed = true;
    }

    // The audio thread that stays inside a plug-in is told on every tab, and goes untold once
    // it is back.
    if (auto stuck = audioThreadStuckIn(); stuck != audioStuckIn)
    {
        audioStuckIn = std::move (stuck);
        changed = true;
    }

    // One read of each inspection for the whole tick, taken before the status: the inspector
    // clears its status as it publishes, so a status read after a result is never older than it.
    auto& inspector = processor.getInspector();
    std::array<std::shared_ptr<const Inspection>, 3> inspections;
    for (size_t mode = 0; mode < inspections.size(); ++mode)
        if ((inspections[mode] = inspector.getResult (static_cast<int> (mode))) != nullptr
            && inspections[mode]->id != lastInspectionIds[mode])
        {
            lastInspectionIds[mode] = inspections[mode]->id;
            changed = true;
        }

    if (const auto status = inspector.isBusy() ? inspector.getStatus() : juce::String(); status != inspectorStatus)
    {
        inspectorStatus = status;
        changed = true;
        // Idle again: a plug-in loaded into A while it worked is measured now.
        if (status.isEmpty())
            startInspectorIfStale (currentTab(), false);
    }

    switch (currentTab())
    {
        case Tab::performance: // the load in the DAW is drawn afresh on every tick
            if (getSetting (settingIds::pview) == 1)
                changed = true;
            break;
        case Tab::checks:
        {
            const auto now = checksStamp();
            checksView.setResults (inspections[0], inspections[2], processor.getSlot (0).getName(), inspectorStatus, now);
            // The status block's summary is dimmed with the lines it sums up, as soon as they are.
            if (now != checksStampShown)
            {
                checksStampShown = now;
                statusMoved = true;
            }
            break;
        }
        case Tab::probe:
        {
            const auto outcome = processor.getProbeEngine().getOutcome();
            const auto status = processor.getProbeEngine().getStatus();
            if ((outcome != nullptr && outcome->id != lastProbeId) || status != probeStatus)
            {
                lastProbeId = outcome != nullptr ? outcome->id : -1;
                probeStatus = status;
                changed = true;
            }
            break;
        }
        case Tab::live:
            if (const auto snapshot = processor.getLiveAnalyser().getSnapshot(); snapshot != nullptr && snapshot->id != lastLiveId)
            {
                lastLiveId = snapshot->id;
                changed = true;
            }
            break;
        case Tab::linear:
        case Tab::harmonics:
        case Tab::distortion:
        case Tab::dynamics:
        case Tab::time:
        case Tab::aliasing:
        case Tab::imd:
        case Tab::program:
        default:
            break;
    }

    // A null result is known by the pair of twin results it was made from.
    if (const auto nulled = programNull.getResult();
        nulled != nullptr && (nulled->idA != lastNullIdA || nulled->idB != lastNullIdB))
    {
        lastNullIdA = nulled->idA;
        lastNullIdB = nulled->idB;
        changed = true;
    }

    auto& reporter = processor.getReporter();
    if (const auto status = reporter.isBusy() ? reporter.getStatus() : juce::String(); status != reportStatus)
    {
        reportStatus = status;
        changed = true;
    }
    if (const auto report = reporter.getReport(); report != nullptr && report->id != lastReportId)
    {
        const auto arrival = reportArrival (*report, lastReportId, openReportWhenDone);
        lastReportId = report->id;
        if (arrival.tell)
        {
            statusLine = arrival.statusLine;
            if (arrival.open)
            {
                juce::String error;
                pageOpening = openPage (report->page, error);
                if (pageOpening == nullptr)
                    statusLine = reportNotOpenedText (report->folder);
            }
            openReportWhenDone = false;
        }
        changed = true;
    }

    // The desktop's opener tells only when it ends whether an application took the page.
    if (pageOpening != nullptr && pageOpening->getState() != DocumentOpening::State::opening)
    {
        if (const auto report = reporter.getReport();
            report != nullptr && pageOpening->getState() == DocumentOpening::State::failed && statusLine == reportSavedText)
        {
            statusLine = reportNotOpenedText (report->folder);
            changed = true;
        }
        pageOpening.reset();
    }

    if (statusLine == measuringText && longSweepsDone (runAsks, twinProgress()))
    {
        statusLine.clear();
        changed = true;
    }

    if (const auto end = processor.getProgramLoadEnd(); programRequest != 0 && end.request == programRequest)
    {
        programRequest = 0;
        statusLine = end.error;
        if (end.error.isEmpty())
            setSetting (settingIds::tab, static_cast<float> (tabValue (Tab::program)));
        header = changed = true;
    }

    // A settings file the bench could not read was kept aside: told once.
    if (const auto notice = takeSettingsNotice(); notice.isNotEmpty())
    {
        statusLine = notice;
        changed = true;
    }

    if (header)
        refreshHeader();

    // A job running, and how long it has run, is told in the status block alone.
    if (auto line = measuringLine (measuringJobs()); line != measuringNow)
    {
        measuringNow = std::move (line);
        statusMoved = true;
    }
    if (statusMoved && ! changed)
        repaint();

    if (! changed)
        return;

    updateChart();
    repaint();
}

void MainView::runMeasurement()
{
    const auto tab = currentTab();
    if (tab == Tab::performance)
    {
        if (getSetting (settingIds::pview) == 0)
            startInspector (1);
        return;
    }
    if (tab == Tab::checks)
    {
        startInspector (0);
        return;
    }

    // The text stays until every twin asked has delivered its long result, or cannot.
    bool asked = false;
    for (int index = 0; index < static_cast<int> (runAsks.size()); ++index)
    {
        auto& ask = runAsks[static_cast<size_t> (index)];
        ask.asked = processor.getSlot (index).isLoaded();
        if (! ask.asked)
            continue;
        const auto held = processor.getTwin (index).getResult();
        ask.after = held != nullptr ? held->id : 0;
        processor.requestLongSweep (index);
        asked = true;
    }
    if (asked)
        statusLine = measuringText;
    repaint();
}

SettingsStamp MainView::checksStamp() const
{
    return Inspector::stampOf (processor.getSlot (0), processor.getSampleRateOrDefault(), processor.getBlockSizeOrDefault());
}

juce::String MainView::audioThreadStuckIn() const
{
    if (auto name = processor.getSlot (0).stuckInAudioThread(); name.isNotEmpty())
        return name;
    return processor.getSlot (1).stuckInAudioThread();
}

std::array<TwinProgress, 2> MainView::twinProgress() const
{
    std::array<TwinProgress, 2> progress;
    for (int index = 0; index < static_cast<int> (progress.size()); ++index)
    {
        auto& twin = progress[static_cast<size_t> (index)];
        twin.loaded = processor.getSlot (index).isLoaded();
        twin.failed = processor.getTwinError (index).isNotEmpty();
        // What the view holds, never a fresh read: a result published since the tick took its
        // own would end the wait before the view shows what it waited for.
        if (const auto& result = index == 0 ? resultA : resultB)
        {
            twin.resultId = result->id;
            twin.refined = result->refined;
        }
    }
    return progress;
}

std::array<std::optional<MeasuringJob>, 2> MainView::measuringJobs() const
{
    const auto now = juce::Time::getMillisecondCounter();
    std::array<std::optional<MeasuringJob>, 2> jobs;
    for (int index = 0; index < static_cast<int> (jobs.size()); ++index)
        if (processor.getSlot (index).isLoaded())
            jobs[static_cast<size_t> (index)] = measuringJob (processor.getTwin (index).getRunning(), now);
    return jobs;
}

void MainView::startInspector (int mode)
{
    juce::String error;
    const auto started = processor.startInspection (mode, error);
    statusLine = started ? juce::String() : error;
    timerCallback();
    repaint();
}

void MainView::holdCurve()
{
    if (! holdResult (processor.getHeldResults(), resultA))
        return;
    refreshHeader();
    updateChart();
}

void MainView::clearHeldCurves()
{
    processor.getHeldResults().clear();
    refreshHeader();
    updateChart();
}

juce::String MainView::heldCurveName (const Twin::Result& result) const
{
    return plugin::heldCurveName (processor.getHeldResults(), result);
}

void MainView::applyPreset (int index)
{
    for (const auto& write : presetWrites (index))
        setSetting (write.id, write.value);
    statusLine = presetStatus (index);
    repaint();
}
} // namespace trelka::plugin
