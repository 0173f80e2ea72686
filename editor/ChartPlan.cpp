#include "editor/ChartPlan.h"

#include "editor/AliasingChart.h"
#include "editor/ChartMessage.h"
#include "editor/DistortionChart.h"
#include "editor/DynamicsChart.h"
#include "editor/HarmonicsChart.h"
#include "editor/LinearChart.h"
#include "editor/LiveChart.h"
#include "editor/PerformanceChart.h"
#include "editor/ProbeChart.h"
#include "editor/ProgramChart.h"
#include "editor/Tabs.h"

namespace trelka::plugin
{
CurvePlan planChart (const ChartInput& input)
{
    CurvePlan plan;
    switch (input.tab)
    {
        case linearTab: plan = planLinearChart (input); break;
        case harmonicsTab: plan = planHarmonicsChart (input); break;
        case distortionTab: plan = planDistortionChart (input); break;
        case dynamicsTab: plan = planDynamicsChart (input, false); break;
        case timeTab: plan = planDynamicsChart (input, true); break;
        case aliasingTab: plan = planAliasingChart (input, false); break;
        case imdTab: plan = planAliasingChart (input, true); break;
        case liveTab: plan = planLiveChart (input); break;
        case probeTab: plan = planProbeChart (input); break;
        case performanceTab: plan = planPerformanceChart (input); break;
        case programTab: plan = planProgramChart (input); break;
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
