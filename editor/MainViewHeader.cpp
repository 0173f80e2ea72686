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

    const auto t = getSetting ("tab");
    for (size_t tab = 0; tab < tabKeys.size(); ++tab)
        tabKeys[tab]->setOn (static_cast<int> (tab) == t);

    viewSelector.setVisible (t == 0);
    hviewSelector.setVisible (t == 1);
    dviewSelector.setVisible (t == 2);
    yviewSelector.setVisible (t == 3);
    tviewSelector.setVisible (t == 4);
    aviewSelector.setVisible (t == 5);
    iviewSelector.setVisible (t == 6);
    lviewSelector.setVisible (t == 7);
    resetKey.setVisible (t == 7);
    qmodeSelector.setVisible (t == 8);
    qviewSelector.setVisible (t == 8);
    playKey.setVisible (t == 8);
    pviewSelector.setVisible (t == 9);
    verifyKey.setVisible (t == 10);
    checksView.setVisible (t == 10);
    chart.setVisible (t != 10);
    rviewSelector.setVisible (t == 11);
    loadAudioKey.setVisible (t == 11);
    for (auto* key : { &differenceKey, &holdKey, &clearKey, &liveKey, &runKey })
        key->setVisible (t != 8);
    channelSelector.setVisible (t < 7);
    levelKnob.setVisible (t < 7);
    frequencyKnob.setVisible (t == 2 || t == 3 || t == 6);

    // The audio thread feeds the live analyser only while LIVE is shown.
    processor.setLiveAnalysisShown (t == 7);

    helpView.setTab (t);
    updateListenKey();
    playKey.setText (playKeyText (getSetting ("qmode")));

    const auto dview = getSetting ("dview");
    frequencyKnob.setEnabled ((t == 2 && (dview == 0 || dview == 1)) || t == 3 || (t == 6 && getSetting ("iview") == 2));

    const bool tabEntered = t != lastTab;
    if (tabEntered)
    {
        lastTab = t;
        headerImage = {};
    }
    startInspectorIfStale (t, tabEntered);

    liveKey.setOn (getSetting ("live") != 0);
    differenceKey.setOn (getSetting ("difference") != 0);

    differenceKey.setEnabled (loadedB && t == 0);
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
void MainView::startInspectorIfStale (int tab, bool tabEntered)
{
    if ((tab != performanceTab && tab != checksTab) || ! slotLoaded (0) || processor.getInspector().isBusy())
        return;
    const auto mode = tab == performanceTab ? 1 : 0;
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
    auto* listen = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter ("listen"));
    if (listen == nullptr)
        return;
    const auto text = listenKeyText (listen->getIndex());
    if (listenKey.getText() == text)
        return;
    listenKey.setText (text);
    resized();
}
} // namespace trelka::plugin
