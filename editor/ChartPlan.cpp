#include "editor/ChartPlan.h"

#include "editor/AliasingChart.h"
#include "editor/AudioStopped.h"
#include "editor/ChartMessage.h"
#include "editor/DistortionChart.h"
#include "editor/DynamicsChart.h"
#include "editor/HarmonicsChart.h"
#include "editor/LinearChart.h"
#include "editor/LiveChart.h"
#include "editor/NoSignal.h"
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
        case Tab::linear: plan = planLinearChart (input); break;
        case Tab::harmonics: plan = planHarmonicsChart (input); break;
        case Tab::distortion: plan = planDistortionChart (input); break;
        case Tab::dynamics: plan = planDynamicsChart (input, false); break;
        case Tab::time: plan = planDynamicsChart (input, true); break;
        case Tab::aliasing: plan = planAliasingChart (input, false); break;
        case Tab::imd: plan = planAliasingChart (input, true); break;
        case Tab::live: plan = planLiveChart (input); break;
        case Tab::probe: plan = planProbeChart (input); break;
        case Tab::performance: plan = planPerformanceChart (input); break;
        case Tab::program: plan = planProgramChart (input); break;
        case Tab::checks: // its panel covers the chart
        default: break;
    }

    // A view of the audio says that none comes instead of freezing on the last it had.
    if (input.audioStoppedBy.isNotEmpty() && showsTheAudio (input.tab, input.qmode, input.pview))
    {
        plan.curves.clear();
        plan.viewMessage = audioStoppedText (input.audioStoppedBy);
    }

    // A slot whose plug-in gave nothing back draws no curve (see isUsable); the chart says why,
    // before what the view's own note says its curves leave out.
    juce::String silence;
    if (measuresThroughTwins (input.tab))
    {
        auto notes = silentSlotTexts ({ input.slotALoaded, input.slotBLoaded }, { input.resultA.get(), input.resultB.get() });
        silence = notes.joinIntoString ("  -  ");
        notes.addIfNotAlreadyThere (plan.note);
        notes.removeEmptyStrings();
        plan.note = notes.joinIntoString ("  -  ");
    }

    ChartMessageInput reasons;
    reasons.viewMessage = plan.viewMessage;
    reasons.slotALoaded = input.slotALoaded;
    reasons.slotBLoaded = input.slotBLoaded;
    reasons.twinErrorA = input.twinErrorA;
    reasons.resultA = input.resultA.get();
    reasons.twinALive = input.twinALive;
    reasons.silence = silence;
    plan.message = chooseChartMessage (reasons);
    return plan;
}
} // namespace trelka::plugin
