// What the main view draws itself: the cached background, the status block and the drop overlay.

#include "editor/MainView.h"

#include "processor/SettingsMapping.h"
#include "processor/TrelkaProcessor.h"
#include "references/ReferenceProcessor.h"
#include "ui/Fonts.h"
#include "editor/HeaderImage.h"
#include "editor/HeaderMetrics.h"
#include "editor/StatusBlock.h"
#include "editor/StatusLines.h"
#include "editor/Tabs.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
// Copies what the status block needs from a slot, so the text is built without access to the slot
// itself.
StatusSlot statusSlot (const HostedSlot& slot)
{
    StatusSlot status;
    status.loaded = slot.isLoaded();
    status.missing = slot.isMissing();
    status.name = slot.getName();
    status.descriptionName = slot.getDescription().name;
    status.manufacturer = slot.getDescription().manufacturerName;
    status.latency = slot.getLatency();
    // The cast gives null for an empty slot as well as for a plug-in that is not one of the
    // built-in references, so clampNotes then stays empty.
    if (const auto* reference = dynamic_cast<const trelka::ReferenceProcessor*> (slot.getInstance()))
        status.clampNotes = reference->getClampNotes();
    return status;
}
} // namespace

void MainView::paintHeader (float scale)
{
    // Drawn for lastTab, which refreshHeader updates when the tab changes, dropping the cached
    // image at the same time.
    headerImage = renderHeaderImage (getWidth(), getHeight(), scale, lastTab);
}

void MainView::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The background is drawn again only when the scale or size has changed or refreshHeader has
    // emptied the image on a new tab. Anything else that alters what renderHeaderImage draws must
    // empty headerImage too, or the old picture stays.
    if (! headerImage.isValid() || std::abs (scale - headerScale) > 0.01f || getLocalBounds() != headerBounds)
    {
        paintHeader (scale);
        headerScale = scale;
        headerBounds = getLocalBounds();
    }
    // drawImage uses the context's current opacity, so it is set to full first.
    g.setOpacity (1.0f);
    g.drawImage (headerImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    // The lines are put together anew at each paint, which is why a change of statusLine needs no
    // more than a repaint.
    drawStatusLines (g, statusLines(), getWidth(), getHeight(), panelWidth (getWidth()));
}

// Runs after the children have been painted, so the drop overlay covers the chart and whatever
// else lies there.
void MainView::paintOverChildren (juce::Graphics& g)
{
    if (! dropHighlight)
        return;
    // Lies 6 pixels inside contentArea on each side: at 1000 by 700 it spans 22 to 978 and 50 to
    // 576. The jmax keeps a very small view from giving a negative size.
    const juce::Rectangle<float> area (22.0f, 50.0f, static_cast<float> (juce::jmax (getWidth() - 44, 0)),
                                       static_cast<float> (juce::jmax (getHeight() - 174, 0)));
    g.setColour (juce::Colours::black.withAlpha (0.72f));
    g.fillRoundedRectangle (area, 10.0f);

    const auto ink = juce::Colours::white.withAlpha (0.7f);
    juce::Path frame;
    // The frame sits 10 pixels inside the area, so 32 and 60 must move along with the 22 and 50
    // above.
    frame.addRoundedRectangle (32.0f, 60.0f, juce::jmax (area.getWidth() - 20.0f, 0.0f),
                               juce::jmax (area.getHeight() - 20.0f, 0.0f), 8.0f);
    juce::Path dashed;
    const float dashes[] = { 6.0f, 5.0f };
    // Dashes of 6 with gaps of 5. The result is the outline of the dashes, so it is filled below
    // and not stroked.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, frame, dashes, 2);
    g.setColour (ink);
    g.fillPath (dashed);

    g.setFont (ui::font (11.0f, ui::ExtraBold, 0.3f));
    g.drawText ("DROP TO PLAY IT THROUGH A AND B", area, juce::Justification::centred, false);
}

// Collects a snapshot of the view and the processor into a StatusInput and leaves the wording to
// buildStatusLines. Results that belong to a tab are fetched only while it shows.
juce::StringArray MainView::statusLines() const
{
    StatusInput input;
    input.slots = { statusSlot (processor.getSlot (0)), statusSlot (processor.getSlot (1)) };
    input.resultA = resultA;
    input.resultB = resultB;
    input.tab = currentTab();
    // Worked out from the settings tree as it is now, so it follows the settings even before a
    // result for them has arrived.
    input.viewKind = mapMeasurementSettings (readMeasurementSettings (processor.getSettingsTree())).twin.kind;
    input.rview = getSetting (settingIds::rview);
    input.pview = getSetting (settingIds::pview);
    input.lview = getSetting (settingIds::lview);
    input.sampleRate = processor.getPreparedSampleRate();
    input.blockSize = processor.getPreparedBlockSize();

    auto& inspector = processor.getInspector();
    input.inspectorBusy = inspector.isBusy();
    input.inspectorStatus = inspector.getStatus();
    if (input.tab == Tab::performance)
    {
        input.load = inspector.getResult (1);
        // The history is fetched for this one view of PERFORMANCE; in its other views the field
        // keeps its default.
        if (input.pview == 1)
            input.loadHistory = processor.getLoadHistory();
    }
    else if (input.tab == Tab::checks)
    {
        input.checks = inspector.getResult (0);
        // The stamp of the present state goes along with the result, which may come from an
        // earlier one.
        input.checksNow = checksStamp();
    }
    else if (input.tab == Tab::probe)
    {
        input.probeStatus = processor.getProbeEngine().getStatus();
        input.sequenceSeconds = processor.getProbeEngine().sequenceSeconds();
        input.probeOutcome = processor.getProbeEngine().getOutcome();
    }
    else if (input.tab == Tab::live)
        input.live = processor.getLiveAnalyser().getSnapshot();
    else if (input.tab == Tab::program)
    {
        input.program = processor.getProgramAudio();
        input.nulled = programNull.getResult();
    }

    input.reportBusy = processor.getReporter().isBusy();
    // Read only while a report is being written, so the text of a finished one is not passed on.
    if (input.reportBusy)
        input.reportStatus = processor.getReporter().getStatus();

    input.twinErrors = { processor.getTwinError (0), processor.getTwinError (1) };
    input.measuring = measuringJobs();
    input.qmode = getSetting (settingIds::qmode);
    input.audioStoppedBy = audioStuckIn;
    input.statusLine = statusLine;
    return buildStatusLines (input);
}
} // namespace trelka::plugin
