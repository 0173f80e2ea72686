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
#include "jobs/PluginMemory.h"
#include "processor/SettingsMapping.h"

#include <tuple>

namespace trelka::plugin
{
namespace
{
// What the twins measure for the input's tab and view, by the processor's own choice.
MeasurementKind viewKind (const ChartInput& input)
{
    MeasurementSettingsValues values;
    values.tab = static_cast<float> (tabValue (input.tab));
    values.dview = static_cast<float> (input.dview);
    values.yview = static_cast<float> (input.yview);
    values.tview = static_cast<float> (input.tview);
    values.aview = static_cast<float> (input.aview);
    values.iview = static_cast<float> (input.iview);
    values.qmode = static_cast<float> (input.qmode);
    return mapMeasurementSettings (values).twin.kind;
}

// "A: " or "B: " and why the slot's twin measures nothing (it could not be opened, or hung and
// was set aside), for the loaded slots: said under the curves as well, since the other slot's
// curves hide the chart's message.
juce::StringArray twinErrorTexts (const ChartInput& input)
{
    juce::StringArray texts;
    if (input.slotALoaded && input.twinErrorA.isNotEmpty())
        texts.add ("A: " + input.twinErrorA);
    if (input.slotBLoaded && input.twinErrorB.isNotEmpty())
        texts.add ("B: " + input.twinErrorB);
    return texts;
}

// "A " or "B " and that the slot's plug-in moved by itself while the curves shown were measured:
// they are one moment of it.
juce::StringArray movingTexts (const ChartInput& input)
{
    juce::StringArray texts;
    const auto kind = viewKind (input);
    for (const auto& [slot, loaded, result] : { std::tuple { "A ", input.slotALoaded, input.resultA.get() },
                                                std::tuple { "B ", input.slotBLoaded, input.resultB.get() } })
        if (loaded && result != nullptr && result->message.isEmpty() && result->settings.kind == kind && result->movesOverTime)
            texts.add (slot + juce::String (movesOverTimeNote));
    return texts;
}
} // namespace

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
        notes.addArray (movingTexts (input));
        notes.addArray (twinErrorTexts (input));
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
    reasons.resultAIsTheView = input.slotALoaded && input.resultA != nullptr && measuresThroughTwins (input.tab)
                               && input.resultA->settings.kind == viewKind (input);
    reasons.measuring = input.twinALive || input.runPendingA;
    reasons.silence = silence;
    plan.message = chooseChartMessage (reasons);
    // A twin that measures nothing is told on an empty chart too, whatever reason came first.
    if (measuresThroughTwins (input.tab))
        for (const auto& text : twinErrorTexts (input))
            if (! plan.message.contains (text.fromFirstOccurrenceOf (": ", false, false)))
                plan.message << "  -  " << text;
    return plan;
}
} // namespace trelka::plugin
