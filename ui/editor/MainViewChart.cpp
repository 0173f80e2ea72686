#include "ui/editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "ui/editor/ChartMessage.h"

namespace trelka::plugin
{
// Stand-in until the curve builders land: the chart gets no curves yet, only its message.
void MainView::updateChart()
{
    const auto tab = getSetting ("tab");
    chartMessage.clear();
    if (tab != 5 && tab != 11)
        chart.clearSpectrogram();
    if (chart.isLegendAtBottom())
        chart.setLegendAtBottom (false);
    chart.setCurves ({});

    ChartMessageInput input;
    input.viewMessage = chartMessage;
    input.slotALoaded = slotLoaded (0);
    input.slotBLoaded = slotLoaded (1);
    input.twinErrorA = processor.twinErrors[0];
    input.resultA = resultA.get();
    input.twinALive = processor.twins[0]->isLive();
    chart.setMessage (chooseChartMessage (input));
}
} // namespace trelka::plugin
