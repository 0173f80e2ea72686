// The chart follows the tab: its builder's plan, applied curves first and range second, so an
// empty view never keeps the previous tab's automatic scale.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "editor/ChartPlan.h"
#include "editor/Tabs.h"

namespace trelka::plugin
{
// Gathers the settings, both slots' results and the processor's state into one ChartInput, lets
// planChart decide what to show, then hands that plan to the chart. Which curves, axes and texts
// appear is decided in the plan, not here; parts it leaves unset stay as the chart has them.
void MainView::updateChart()
{
    ChartInput input;
    input.tab = currentTab();
    input.view = getSetting (settingIds::view);
    input.hview = getSetting (settingIds::hview);
    input.difference = getSetting (settingIds::difference) != 0;
    input.slotALoaded = slotLoaded (0);
    input.slotBLoaded = slotLoaded (1);
    input.resultA = resultA;
    input.resultB = resultB;
    input.held = processor.getHeldResults();
    input.twinErrorA = processor.getTwinError (0);
    input.twinErrorB = processor.getTwinError (1);
    input.twinALive = processor.getTwin (0).isLive();
    // Slot B's place holds a default-constructed ask, so runAsks[1] has no say in this flag.
    input.runPendingA = ! longSweepsDone ({ runAsks[0], LongSweepAsk {} }, twinProgress());
    input.dview = getSetting (settingIds::dview);
    input.yview = getSetting (settingIds::yview);
    input.tview = getSetting (settingIds::tview);
    input.aview = getSetting (settingIds::aview);
    input.iview = getSetting (settingIds::iview);
    input.rview = getSetting (settingIds::rview);
    input.lview = getSetting (settingIds::lview);
    input.qmode = getSetting (settingIds::qmode);
    input.qview = getSetting (settingIds::qview);
    input.pview = getSetting (settingIds::pview);
    input.sampleRate = processor.getPreparedSampleRate();
    input.blockSize = processor.getPreparedBlockSize();
    input.slotAName = processor.getSlot (0).getName();
    input.audioStoppedBy = audioStuckIn;
    // Only the shown tab's own source is read; fields of the other tabs keep their defaults, so
    // the plan must not count on them.
    switch (input.tab)
    {
        case Tab::live: input.live = processor.getLiveAnalyser().getSnapshot(); break;
        case Tab::probe: input.probe = processor.getProbeEngine().getOutcome(); break;
        case Tab::performance:
            // Mode 1 is the inspector's PERFORMANCE run, as in startInspectorIfStale; mode 0
            // belongs to CHECKS.
            input.load = processor.getInspector().getResult (1);
            input.loadHistory = processor.getLoadHistory();
            break;
        case Tab::program:
            input.programLoaded = processor.getProgramAudio() != nullptr;
            // Read before setInputs below, so a pair handed over in this call can show its null
            // only at a later update.
            input.nulled = programNull.getResult();
            break;
        case Tab::linear:
        case Tab::harmonics:
        case Tab::distortion:
        case Tab::dynamics:
        case Tab::time:
        case Tab::aliasing:
        case Tab::imd:
        case Tab::checks:
        default: break;
    }

    // ALIASING and PROGRAM set or clear their spectrograms themselves.
    if (input.tab != Tab::aliasing && input.tab != Tab::program)
        chart.clearSpectrogram();

    // Not const, because the picture, curves and steps are moved out of it below and must not be
    // read again after that.
    auto plan = planChart (input);
    chartMessage = plan.viewMessage;

    // The worker takes a new pair only: the timer's repeated updates wake it once per pair.
    if (plan.nullA != nullptr)
        programNull.setInputs (plan.nullA, plan.nullB);
    // A third case is silent: with neither set nor clear, the picture already in the chart stays.
    if (plan.picture == CurvePlan::Picture::set)
        chart.setSpectrogram (std::move (plan.spectrogram));
    else if (plan.picture == CurvePlan::Picture::clear)
        chart.clearSpectrogram();

    if (plan.xAxis)
        chart.setXAxis (*plan.xAxis);
    chart.setCurves (std::move (plan.curves));
    if (plan.yAxis)
        chart.setYAxis (*plan.yAxis);
    // Neither value leaves the chart's range mode alone; fixed only switches the automatic range
    // off.
    if (plan.range == CurvePlan::Range::automatic)
        chart.setAutoRange (plan.symmetric, std::move (plan.steps));
    else if (plan.range == CurvePlan::Range::fixed)
        chart.autoRangeEnabled = false;
    chart.setLegendAtBottom (plan.legendAtBottom);
    chart.setMessage (plan.message);
    chart.setNote (plan.note);
}
} // namespace trelka::plugin
