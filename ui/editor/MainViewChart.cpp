// The chart follows the tab: its builder's plan, applied curves first and range second, so an
// empty view never keeps the previous tab's automatic scale.

#include "ui/editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "ui/editor/ChartPlan.h"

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
    input.held = processor.heldResults;
    input.twinErrorA = processor.twinErrors[0];
    input.twinALive = processor.twins[0]->isLive();

    // ALIASING and PROGRAM set or clear their spectrograms themselves.
    if (input.tab != 5 && input.tab != 11)
        chart.clearSpectrogram();

    auto plan = planChart (input);
    chartMessage = plan.viewMessage;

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
