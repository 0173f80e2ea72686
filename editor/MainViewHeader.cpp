// What the main view's keys show: the slots, the tab and the toggles.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "editor/ViewMenus.h"
#include "editor/Tabs.h"

namespace trelka::plugin
{
namespace
{
juce::String slotKeyText (const HostedSlot& slot, const juce::String& prefix, const juce::String& empty)
{
    if (slot.isLoaded())
        return prefix + slot.getName().toUpperCase();
    if (slot.isMissing())
        return prefix + slot.getName().toUpperCase() + " (MISSING)";
    return prefix + empty;
}

juce::String playKeyText (int qmode)
{
    static const juce::StringArray texts { "PLAY THE SEQUENCE", "LISTEN NOW", "PLAY AND LISTEN", "ANALYSE A FILE..." };
    return texts[juce::jlimit (0, texts.size() - 1, qmode)];
}
} // namespace

void MainView::refreshHeader()
{
    slotKeyA.setText (slotKeyText (processor.getSlot (0), "A  ", "LOAD A PLUG-IN"));
    slotKeyB.setText (slotKeyText (processor.getSlot (1), "B  ", "LOAD A REFERENCE"));
    const bool loadedA = slotLoaded (0);
    const bool loadedB = slotLoaded (1);
    editKeyA.setEnabled (loadedA);
    editKeyB.setEnabled (loadedB);

    const auto t = currentTab();
    for (size_t tab = 0; tab < tabKeys.size(); ++tab)
        tabKeys[tab]->setOn (static_cast<int> (tab) == tabValue (t));

    viewSelector.setVisible (t == Tab::linear);
    hviewSelector.setVisible (t == Tab::harmonics);
    dviewSelector.setVisible (t == Tab::distortion);
    yviewSelector.setVisible (t == Tab::dynamics);
    tviewSelector.setVisible (t == Tab::time);
    aviewSelector.setVisible (t == Tab::aliasing);
    iviewSelector.setVisible (t == Tab::imd);
    lviewSelector.setVisible (t == Tab::live);
    resetKey.setVisible (t == Tab::live);
    qmodeSelector.setVisible (t == Tab::probe);
    qviewSelector.setVisible (t == Tab::probe);
    playKey.setVisible (t == Tab::probe);
    pviewSelector.setVisible (t == Tab::performance);
    verifyKey.setVisible (t == Tab::checks);
    checksView.setVisible (t == Tab::checks);
    chart.setVisible (t != Tab::checks);
    rviewSelector.setVisible (t == Tab::program);
    loadAudioKey.setVisible (t == Tab::program);
    for (auto* key : { &differenceKey, &holdKey, &clearKey, &liveKey, &runKey })
        key->setVisible (t != Tab::probe);
    channelSelector.setVisible (t < Tab::live);
    levelKnob.setVisible (t < Tab::live);
    frequencyKnob.setVisible (t == Tab::distortion || t == Tab::dynamics || t == Tab::imd);

    // The audio thread feeds the live analyser only while LIVE is shown.
    processor.setLiveAnalysisShown (t == Tab::live);

    helpView.setTab (tabValue (t));
    updateListenKey();
    playKey.setText (playKeyText (getSetting (settingIds::qmode)));

    const auto dview = getSetting (settingIds::dview);
    frequencyKnob.setEnabled ((t == Tab::distortion && (dview == 0 || dview == 1)) || t == Tab::dynamics
                              || (t == Tab::imd && getSetting (settingIds::iview) == 2));

    const bool tabEntered = tabValue (t) != lastTab;
    if (tabEntered)
    {
        lastTab = tabValue (t);
        headerImage = {};
    }
    startInspectorIfStale (t, tabEntered);

    liveKey.setOn (getSetting (settingIds::live) != 0);
    differenceKey.setOn (getSetting (settingIds::difference) != 0);

    differenceKey.setEnabled (loadedB && t == Tab::linear);
    runKey.setEnabled (loadedA || loadedB);
    holdKey.setEnabled (resultA != nullptr && resultA->message.isEmpty());
    clearKey.setEnabled (! processor.getHeldResults().empty());

    resized();
    repaint();
}

// On PERFORMANCE or CHECKS, the inspector measures slot A's plug-in by itself unless it is at
// work or already holds that plug-in's result: on entering the tab, and while the tab shows once
// for each change of the slots (so a plug-in loaded after another is measured too, but one the
// inspector cannot start on is not tried again at every refresh). The start is posted, so it runs
// after this refresh has returned, and only while the view exists.
void MainView::startInspectorIfStale (Tab tab, bool tabEntered)
{
    if ((tab != Tab::performance && tab != Tab::checks) || ! slotLoaded (0) || processor.getInspector().isBusy())
        return;
    const auto mode = tab == Tab::performance ? 1 : 0;
    const auto last = processor.getInspector().getResult (mode);
    if (last != nullptr && last->pluginName == processor.getSlot (0).getName())
        return;
    auto& startedAt = autoStartedAt[static_cast<size_t> (mode)];
    const auto layout = processor.getLayoutCount();
    if (! tabEntered && startedAt == layout)
        return;
    startedAt = layout;
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<MainView> (this), mode]
                                     {
                                         if (view != nullptr)
                                             view->startInspector (mode);
                                     });
}

void MainView::updateListenKey()
{
    auto* listen = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (parameterIds::listen));
    if (listen == nullptr)
        return;
    const auto text = listenKeyText (listen->getIndex());
    if (listenKey.getText() == text)
        return;
    listenKey.setText (text);
    resized();
}
} // namespace trelka::plugin
