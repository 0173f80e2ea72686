/*
 * Builds the chart's plan from a snapshot of settings and results. The current tab selects one
 * builder, and that builder's viewMessage then goes with the slot and twin state to
 * chooseChartMessage, whose answer becomes the plan's message.
 */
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
#include "ui/editor/Tabs.h"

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
        // DYNAMICS and TIME share one builder and differ only in the flag; ALIASING and IMD do the
        // same below.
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

    // Must follow the switch, since the builder's viewMessage is one of the reasons weighed.
    ChartMessageInput reasons;
    reasons.viewMessage = plan.viewMessage;
    reasons.slotALoaded = input.slotALoaded;
    reasons.slotBLoaded = input.slotBLoaded;
    reasons.twinErrorA = input.twinErrorA;
    // A borrowed pointer: input keeps the result alive for the whole call.
    reasons.resultA = input.resultA.get();
    reasons.twinALive = input.twinALive;
    plan.message = chooseChartMessage (reasons);
    return plan;
}
} // namespace trelka::plugin
