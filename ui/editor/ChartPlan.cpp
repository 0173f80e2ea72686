#include "ui/editor/ChartPlan.h"

#include "ui/editor/ChartMessage.h"
#include "ui/editor/HarmonicsChart.h"
#include "ui/editor/LinearChart.h"

namespace trelka::plugin
{
CurvePlan planChart (const ChartInput& input)
{
    CurvePlan plan;
    if (input.tab == 0)
        plan = planLinearChart (input);
    else if (input.tab == 1)
        plan = planHarmonicsChart (input);

    ChartMessageInput reasons;
    reasons.viewMessage = plan.viewMessage;
    reasons.slotALoaded = input.slotALoaded;
    reasons.slotBLoaded = input.slotBLoaded;
    reasons.twinErrorA = input.twinErrorA;
    reasons.resultA = input.resultA.get();
    reasons.twinALive = input.twinALive;
    plan.message = chooseChartMessage (reasons);
    return plan;
}
} // namespace trelka::plugin
