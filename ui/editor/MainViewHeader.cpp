// What the main view's keys show: the slots, the tab and the toggles.

#include "ui/editor/MainView.h"

#include "processor/TrelkaProcessor.h"

namespace trelka::plugin
{
namespace
{
// A loaded instance wins over the missing flag. For slot A, a plug-in called Comp gives "A  COMP",
// or "A  COMP (MISSING)" when it is absent; a slot with neither shows the prefix and the empty
// text.
juce::String slotKeyText (const HostedSlot& slot, const juce::String& prefix, const juce::String& empty)
{
    if (slot.instance != nullptr)
        return prefix + slot.getName().toUpperCase();
    if (slot.missing)
        return prefix + slot.getName().toUpperCase() + " (MISSING)";
    return prefix + empty;
}
} // namespace

// Stand-in until the full header refresh lands: slot texts, tab and toggle flags, which children
// the tab shows, and the layout that follows the texts.
void MainView::refreshHeader()
{
    slotKeyA.setText (slotKeyText (*processor.slots[0], "A  ", "LOAD A PLUG-IN"));
    slotKeyB.setText (slotKeyText (*processor.slots[1], "B  ", "LOAD A REFERENCE"));
    editKeyA.setEnabled (slotLoaded (0));
    editKeyB.setEnabled (slotLoaded (1));

    // Tab numbers are positions in tabKeys and must agree with the order used by planChart and
    // viewSetting, so moving a tab means changing the literals below too.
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
    // On tab 10 the checks panel takes the chart's place, so exactly one of the two is visible.
    chart.setVisible (t != 10);
    rviewSelector.setVisible (t == 11);
    loadAudioKey.setVisible (t == 11);
    for (auto* key : { &differenceKey, &holdKey, &clearKey, &liveKey, &runKey })
        key->setVisible (t != 8);
    // Tabs 0 to 6, LINEAR to IMD.
    channelSelector.setVisible (t < 7);
    levelKnob.setVisible (t < 7);
    frequencyKnob.setVisible (t == 2 || t == 3 || t == 6);

    liveKey.setOn (getSetting ("live") != 0);
    differenceKey.setOn (getSetting ("difference") != 0);

    // Comes last because the layout depends on the texts and visibility set above.
    resized();
    repaint();
}

// Brings the key in line with the "listen" parameter, and does nothing if that parameter is absent
// or not a choice.
void MainView::updateListenKey()
{
    auto* listen = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("listen"));
    if (listen == nullptr)
        return;
    static const juce::StringArray texts { "LISTEN A", "LISTEN B", "LISTEN DRY" };
    // The clamp keeps the index inside the three texts: an index of 3 would show LISTEN DRY.
    const auto text = texts[juce::jlimit (0, 2, listen->getIndex())];
    // An unchanged text returns here, which spares a new layout.
    if (listenKey.getText() == text)
        return;
    listenKey.setText (text);
    resized();
}
} // namespace trelka::plugin
