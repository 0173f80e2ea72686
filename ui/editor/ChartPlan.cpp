#include "ui/editor/ChartPlan.h"

#include "ui/editor/AliasingChart.h"
#include "ui/editor/ChartMessage.h"
#include "ui/editor/DistortionChart.h"
#include "ui/editor/DynamicsChart.h"
#include "ui/editor/HarmonicsChart.h"
#include "ui/editor/LinearChart.h"
#include "ui/editor/LiveChart.h"
#include "ui/editor/PerformanceChart.h"
#include "ui/editor/ProbeChart.h"
#include "ui/editor/ProgramChart.h"

namespace trelka::plugin
{
CurvePlan planChart (const ChartInput& input)
{
    CurvePlan plan;
    switch (input.tab)
    {
        case 0: plan = planLinearChart (input); break;
        case 1: plan = planHarmonicsChart (input); break;
        case 2: plan = planDistortionChart (input); break;
        case 3: plan = planDynamicsChart (input, false); break;
        case 4: plan = planDynamicsChart (input, true); break;
        case 5: plan = planAliasingChart (input, false); break;
        case 6: plan = planAliasingChart (input, true); break;
        case 7: plan = planLiveChart (input); break;
        case 8: plan = planProbeChart (input); break;
        case 9: plan = planPerformanceChart (input); break;
        case 11: plan = planProgramChart (input); break;
        default: break; // CHECKS: its panel covers the chart
    }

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
