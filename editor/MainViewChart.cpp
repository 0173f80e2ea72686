// The chart follows the tab: its builder's plan, applied curves first and range second, so an
// empty view never keeps the previous tab's automatic scale.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "editor/ChartPlan.h"
#include "editor/Tabs.h"

namespace trelka::plugin
{
void MainView::updateChart()
{
    ChartInput input;
    input.tab = getSetting ("tab");
    input.view = getSetting ("view");
    input.hview = getSetting ("hview");
    input.difference = getSetting ("difference") != 0;
    input.slotALoaded = slotLoaded (0);
    input.slotBLoaded = slotLoaded (1);
    input.resultA = resultA;
    input.resultB = resultB;
    input.held = processor.getHeldResults();
    input.twinErrorA = processor.getTwinError (0);
    input.twinALive = processor.getTwin (0).isLive();
    input.dview = getSetting ("dview");
    input.yview = getSetting ("yview");
    input.tview = getSetting ("tview");
    input.aview = getSetting ("aview");
    input.iview = getSetting ("iview");
    input.rview = getSetting ("rview");
    input.lview = getSetting ("lview");
    input.qmode = getSetting ("qmode");
    input.qview = getSetting ("qview");
    input.pview = getSetting ("pview");
    input.sampleRate = processor.getPreparedSampleRate();
    input.blockSize = processor.getPreparedBlockSize();
    input.slotAName = processor.getSlot (0).getName();
    switch (input.tab)
    {
        case liveTab: input.live = processor.getLiveAnalyser().getSnapshot(); break;
        case probeTab: input.probe = processor.getProbeEngine().getOutcome(); break;
        case performanceTab:
            input.load = processor.getInspector().getResult (1);
            input.loadHistory = processor.getLoadHistory();
            break;
        case programTab:
            input.programLoaded = processor.getProgramAudio() != nullptr;
            input.nulled = programNull.getResult();
            break;
        default: break;
    }

    // ALIASING and PROGRAM set or clear their spectrograms themselves.
    if (input.tab != aliasingTab && input.tab != programTab)
        chart.clearSpectrogram();

    auto plan = planChart (input);
    chartMessage = plan.viewMessage;

    // The worker takes a new pair only: the timer's repeated updates wake it once per pair.
    if (plan.nullA != nullptr)
        programNull.setInputs (plan.nullA, plan.nullB);
    if (plan.picture == CurvePlan::Picture::set)
        chart.setSpectrogram (std::move (plan.spectrogram));
    else if (plan.picture == CurvePlan::Picture::clear)
        chart.clearSpectrogram();

    if (plan.xAxis)
        chart.setXAxis (*plan.xAxis);
    chart.setCurves (std::move (plan.curves));
    if (plan.yAxis)
        chart.setYAxis (*plan.yAxis);
    if (plan.range == CurvePlan::Range::automatic)
        chart.setAutoRange (plan.symmetric, std::move (plan.steps));
    else if (plan.range == CurvePlan::Range::fixed)
        chart.autoRangeEnabled = false;
    chart.setLegendAtBottom (plan.legendAtBottom);
    chart.setMessage (plan.message);
}
} // namespace trelka::plugin
