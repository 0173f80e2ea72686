// The main view's construction, bindings and layout.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "references/BuiltinReferences.h"
#include "editor/HeaderMetrics.h"
#include "editor/MainViewLayout.h"
#include "editor/ParameterAttachments.h"
#include "editor/Tabs.h"

namespace trelka::plugin
{
namespace
{
// The tab keys' tooltips, by tab number.
constexpr std::array<const char*, 12> tabTooltips {
    "Frequency response, phase, group delay and impulse response",
    "Harmonic distortion against frequency, and the Hammerstein model",
    "The spectrum of a sine, THD against level or frequency, the response at several levels",
    "Static curve and its threshold, ratio and knee; attack and release; scope and transfer",
    "Decay of the impulse response (RT60, EDT, tail); what comes out when nothing goes in",
    "Aliasing: the spectrogram of a sweep up to Nyquist, and the worst line that is not a harmonic",
    "Intermodulation: SMPTE, CCIF and DFD two-tone tests, and a multitone",
    "What really goes through A in the session: spectra, its curve measured on the music, loudness, gain, stereo image",
    "Measure what the Trelka cannot load (another format, the DAW's own effects, hardware): a sequence sent by one "
    "Trelka, decoded by another, by a loop through the audio interface, or from a rendered file",
    "Processing load against block size and sample rate, and the real load in the DAW",
    "A battery of checks: determinism, block size, state, offline, latency, NaN, denormals, clicks",
    "An audio file through A and B: spectra, what changes on vowels and on sibilants, loudness, null test",
};

// The settings whose every change refreshes the header and rebuilds the chart. "level" and
// "channel" have none: only their widgets follow them.
constexpr std::array<const char*, 16> refreshingSettings { settingIds::view,  settingIds::tab,        settingIds::hview,
                                                           settingIds::live,  settingIds::difference, settingIds::dview,
                                                           settingIds::yview, settingIds::tview,      settingIds::pview,
                                                           settingIds::aview, settingIds::iview,      settingIds::freq,
                                                           settingIds::rview, settingIds::lview,      settingIds::qmode,
                                                           settingIds::qview };
} // namespace

// Puts the children in place, wires each key and selector to a command or a setting, then attaches
// the settings whose changes redraw the view. The results the twins already hold are taken in
// after that, so the first header and chart are built from them, and the timer that polls for
// newer ones starts last.
MainView::MainView (TrelkaProcessor& processorToUse)
    : processor (processorToUse)
{
    for (auto* key : { &slotKeyA, &editKeyA, &slotKeyB, &editKeyB, &scaleKey, &liveKey, &runKey, &differenceKey,
                       &holdKey, &clearKey, &exportKey, &loadAudioKey, &resetKey, &playKey })
        addAndMakeVisible (*key);
    resetKey.onClick = [this] { processor.resetLiveAnalysis(); };
    playKey.onClick = [this] { probeAction(); };
    for (auto* key : { &listenKey, &presetsKey, &helpKey })
        addAndMakeVisible (*key);
    presetsKey.setDark (true);
    helpKey.setDark (true);
    // Added hidden, like the browser and the checks further down: addChildComponent, unlike
    // addAndMakeVisible, leaves the visibility off.
    addChildComponent (helpView);
    // The overlay can close itself, so the key is put out here too; otherwise it would stay lit
    // over a closed help page.
    helpView.onClose = [this]
    {
        helpView.setVisible (false);
        helpKey.setOn (false);
    };

    // "listen" lives in the parameter tree, not in the settings tree the other attachments use.
    // The attachment calls back on the message thread, so the key may be updated from it even when
    // the host automates the parameter.
    listenAttachment = attachToParameter (processor.getParameterTree(), parameterIds::listen, [this] (float) { updateListenKey(); });

    // Lets the view itself hold the keyboard focus, so its shortcuts work while no child has the
    // keys.
    setWantsKeyboardFocus (true);
    // The desktop keeps a plain pointer to the view, which the destructor has to take back.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    // Every click, on the view or any child, passes through mouseDown.
    addMouseListener (this, true);

    slotKeyA.setTooltip ("The plug-in to measure: an installed one, a favourite, a recent one, a reference or a file");
    slotKeyA.onClick = [this] { showBrowser (0); };
    slotKeyB.setTooltip ("A second plug-in to compare with, drawn dashed over the first");
    slotKeyB.onClick = [this] { showBrowser (1); };
    for (auto [key, index] : { std::pair { &editKeyA, 0 }, std::pair { &editKeyB, 1 } })
    {
        key->setTooltip ("Open the plug-in's own editor: the curves follow its controls");
        // index = index copies the number into the lambda: before C++20 a structured binding
        // cannot be captured by its name alone. The key toggles by the window itself, not by a
        // flag: no editor window means show, an open one means hide.
        key->onClick = [this, index = index]
        { processor.showSlotEditor (index, processor.getSlot (index).getEditorWindow() == nullptr); };
    }
    scaleKey.setTooltip ("Size and scale of the window, and full screen (F)");
    // The size menu belongs to whoever fills in onSizeMenu. The test is needed because calling an
    // empty std::function throws.
    scaleKey.onClick = [this]
    {
        if (onSizeMenu)
            onSizeMenu();
    };
    listenKey.setTooltip ("What the DAW hears: A, B or the dry input, crossfaded (S swaps A and B)");
    presetsKey.setTooltip ("Measurement presets: the views that matter for an EQ, a saturation, a compressor, a "
                           "reverb or a limiter (P)");
    helpKey.setTooltip ("What this tab shows, how to read it, and the keys (?)");
    // Toggles by the overlay's visibility rather than the key's lit state, so a page closed from
    // inside opens again at the next click.
    helpKey.onClick = [this] { showHelp (! helpView.isVisible()); };
    loadAudioKey.setTooltip ("Choose an audio file to play through A and B (its first minute); you can also drop "
                             "one on the screen");
    resetKey.setTooltip ("Start the averages, the loudness and the peaks again");
    liveKey.setTooltip ("Measure again whenever the plug-in changes: a quick sweep at once, a long one when it rests (L)");
    liveKey.onClick = [this] { toggleSetting (settingIds::live, liveKey); };
    runKey.setTooltip ("Measure now with a long sweep (R)");
    runKey.onClick = [this] { runMeasurement(); };
    differenceKey.setTooltip ("Show A minus B, with B's level aligned on A (D)");
    differenceKey.onClick = [this] { toggleSetting (settingIds::difference, differenceKey); };
    holdKey.setTooltip ("Keep the current curve of A, dimmed and named after its plug-in: load plug-in after plug-in "
                        "in A to compare up to six on one chart (H)");
    holdKey.onClick = [this] { holdCurve(); };
    clearKey.setTooltip ("Forget the held curves (C)");
    clearKey.onClick = [this] { clearHeldCurves(); };
    exportKey.setTooltip ("Save the chart as an image or its curves as CSV, write the full report, save the probe "
                          "sequence (E)");
    exportKey.onClick = [this] { showExportMenu(); };
    listenKey.onClick = [this] { showListenMenu(); };
    presetsKey.onClick = [this] { showPresetMenu(); };
    loadAudioKey.onClick = [this] { chooseAudio(); };

    // A tab's number is its place in tabNames, its index in tabTooltips and the value of the "tab"
    // setting, so the lists must keep one order and tabTooltips needs an entry for each name. The
    // third key, tab 2, writes 2.0 and takes the tooltip about the spectrum of a sine.
    for (int tab = 0; tab < static_cast<int> (tabNames.size()); ++tab)
    {
        auto key = std::make_unique<ui::TextKey> (tabNames[static_cast<size_t> (tab)], ui::TextKey::toggle);
        key->setDark (true);
        // The click only writes the setting. The attachment made further down answers the change
        // with refreshHeader and updateChart, so a tab changed by other means takes the same path.
        // The number is captured by value because the loop variable is gone by the time of a
        // click.
        key->onClick = [this, tab] { setSetting (settingIds::tab, static_cast<float> (tab)); };
        key->setTooltip (tabTooltips[static_cast<size_t> (tab)]);
        addAndMakeVisible (*key);
        tabKeys.push_back (std::move (key));
    }

    addAndMakeVisible (chart);
    // Added after the chart, so it is stacked above it where the two overlap.
    addChildComponent (browser);
    // A row marked loadAsFile gives only a file, in which loadPluginFile has yet to find a
    // plug-in; the other rows carry a description that can be loaded directly.
    browser.onLoad = [this] (int slot, const PluginBrowser::Row& row)
    {
        if (row.loadAsFile)
            loadPluginFile (slot, row.file);
        else
            loadSlot (slot, row.description);
    };
    browser.onChooseFile = [this] (int slot) { chooseFile (slot); };
    // Unloading is done by the processor; the rest brings the view up to date at once, in the
    // order status, workers' results, header, chart.
    browser.onUnload = [this] (int slot)
    {
        processor.unloadSlot (slot);
        // Read after the unload, and only once, since taking a notice uses it up. An empty one
        // leaves the status line as it was.
        if (const auto notice = takeSlotNotice (slot); notice.isNotEmpty())
            statusLine = notice;
        // Runs a tick by hand instead of waiting up to 33 ms for the next one, so the header and
        // chart below are built from what the workers have published by now.
        timerCallback();
        refreshHeader();
        updateChart();
    };

    levelKnob.bind (setting (settingIds::level));
    levelKnob.setTooltip ("Peak level of the test signal");
    frequencyKnob.bind (setting (settingIds::freq));
    frequencyKnob.setTooltip ("Frequency of the test sine");
    bindSelector (viewSelector, settingIds::view,
                  "What the screen shows: magnitude, phase, group delay or impulse response");
    bindSelector (hviewSelector, settingIds::hview,
                  "Each harmonic against the frequency played, or the branches of a Hammerstein model");
    bindSelector (channelSelector, settingIds::channel, "The output measured: left, right, mid or side");
    bindSelector (dviewSelector, settingIds::dview,
                  "The spectrum of a sine, THD against the level, THD against the frequency "
                  "(sine after sine), or the response at several levels");
    bindSelector (yviewSelector, settingIds::yview,
                  "The static curve, the gain against time around a step of level, the "
                  "waveforms, or output against input");
    bindSelector (pviewSelector, settingIds::pview,
                  "The load measured on another instance at each block size and sample rate, "
                  "or the real load of A in the DAW");
    bindSelector (aviewSelector, settingIds::aview,
                  "The spectrogram of a sweep (lines falling from the top are aliasing), or "
                  "the worst line that is not a harmonic, sine after sine");
    bindSelector (qmodeSelector, settingIds::qmode,
                  "SEND: this Trelka plays the sequence into what you measure. RETURN: this "
                  "Trelka, after it, decodes what comes back. LOOP: both at once through an "
                  "audio interface (hardware). FILE: decode a rendered file");
    bindSelector (qviewSelector, settingIds::qview,
                  "What the decoded sequence shows: frequency response, harmonics, the "
                  "spectrum of a sine, a multitone");
    bindSelector (lviewSelector, settingIds::lview,
                  "Spectra of the input and of A; A's curve measured on the music (where the "
                  "music is coherent enough), against the sweep of its twin; loudness; gain "
                  "against time; stereo image");
    bindSelector (rviewSelector, settingIds::rview,
                  "The long-term spectra; what the plug-in changes, on all frames, on vowels "
                  "and on sibilants; the spectrogram of A; A minus B");
    bindSelector (iviewSelector, settingIds::iview,
                  "SMPTE: 60 Hz and 7 kHz, 4:1. CCIF: 19 and 20 kHz. DFD: two equal tones 80 "
                  "Hz apart around the frequency. Multitone: tones from 20 Hz to 20 kHz, and "
                  "what comes out between them");
    bindSelector (tviewSelector, settingIds::tview,
                  "The decay of the impulse response, or the output with nothing at the input");

    verifyKey.setTooltip ("Measure the Trelka's own references against their theory: the analyser checks itself");
    // Mode 2 measures the built-in references; it starts from this key and does not depend on what
    // slot A holds.
    verifyKey.onClick = [this] { startInspector (2); };
    addAndMakeVisible (verifyKey);
    addChildComponent (checksView);
    // The element type is spelled out because a braced list of pointers to different classes has
    // no common type to deduce.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &levelKnob, &viewSelector, &hviewSelector, &dviewSelector, &yviewSelector, &tviewSelector,
             &pviewSelector, &aviewSelector, &iviewSelector, &rviewSelector, &lviewSelector, &qmodeSelector,
             &qviewSelector, &frequencyKnob, &channelSelector })
        addAndMakeVisible (*child);

    // An id without a parameter gives no attachment and is passed over. The callback ignores the
    // value it is handed: both refreshers read the settings afresh, so one callback serves all the
    // ids. A new setting that changes the header or chart has to be added to refreshingSettings,
    // or the view keeps its old state.
    for (const auto* id : refreshingSettings)
        if (auto attachment = attachToParameter (processor.getSettingsTree(), id, [this] (float)
                                                 {
                                                     refreshHeader();
                                                     updateChart();
                                                 }))
            settingAttachments.push_back (std::move (attachment));

    // The twins belong to the processor and outlive the view, so a reopened editor can find
    // finished results here and show them without a new sweep. The id is noted as the last one
    // taken in; with no result it stays at -1.
    if ((resultA = processor.getTwin (0).getResult()) != nullptr)
        lastIdA = resultA->id;
    if ((resultB = processor.getTwin (1).getResult()) != nullptr)
        lastIdB = resultB->id;
    // The first header and chart are made directly, as no setting has to change for them to be
    // needed.
    refreshHeader();
    updateChart();
    startTimerHz (30);
}

// Undoes the ties that reach outside the view. The focus listener goes first, so that no focus
// change calls into a view being taken apart, and the timer stops before the members it reads are
// destroyed.
MainView::~MainView()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    stopTimer();
    // The processor goes on running without the view and would otherwise keep the last value it
    // was told.
    processor.setLiveAnalysisShown (false);
}

// Null when the settings tree has no parameter of that id; setSetting and getSetting check for it.
juce::RangedAudioParameter* MainView::setting (const juce::String& id) const
{
    return processor.getSettingsTree().getParameter (id);
}

void MainView::bindSelector (ui::Segmented& selector, const char* id, const char* tooltip)
{
    selector.bind (setting (id));
    selector.setTooltip (tooltip);
}

bool MainView::slotLoaded (int index) const
{
    return processor.getSlot (index).isLoaded();
}

juce::String MainView::takeSlotNotice (int index)
{
    return processor.takeSlotNotice (index);
}

// Begin and end must stay paired around the write, so the host sees one complete gesture. The
// parameter takes a value from 0 to 1, hence the conversion: on a linear range from 0 to 11, a 3
// goes over as 3 / 11, about 0.27.
void MainView::setSetting (const juce::String& id, float value)
{
    auto* parameter = setting (id);
    jassert (parameter != nullptr);
    // jassert vanishes from release builds, so this test is what keeps an unknown id from being
    // dereferenced there.
    if (parameter != nullptr)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

int MainView::getSetting (const juce::String& id) const
{
    const auto* parameter = setting (id);
    jassert (parameter != nullptr);
    if (parameter == nullptr)
        return 0;
    // Going to 0..1 and back in float can turn a 3 into 2.9999998; rounding gives 3 again, where a
    // plain cast would give 2 and pick the wrong tab or view.
    return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
}

Tab MainView::currentTab() const
{
    return tabFromValue (getSetting (settingIds::tab));
}

// Takes the key's lit state as the setting's present value and writes the opposite. The key is not
// touched here: both settings switched this way, "live" and "difference", are in
// refreshingSettings, so the change comes back through refreshHeader.
void MainView::toggleSetting (const char* id, const ui::TextKey& key)
{
    setSetting (id, key.isOn() ? 0.0f : 1.0f);
}

void MainView::showBrowser (int slot)
{
    browser.setBounds (contentArea());
    browser.openFor (slot, slotLoaded (slot));
}

juce::Rectangle<int> MainView::contentArea() const
{
    // The namespace is needed: inside the class the plain name finds this member, which takes no
    // arguments and hides the free function.
    return plugin::contentArea (getWidth(), getHeight());
}

// A new text changes the key's ideal width, and with it the places of its neighbours. JUCE calls
// resized only when the size of the view changes, so it is called by hand.
void MainView::showScaleText (const juce::String& text)
{
    scaleKey.setText (text);
    resized();
}

// Works in three steps: collect the widths the texts ask for, let layoutMainView turn them and the
// view's size into rectangles, and hand these out. A new key needs its line in the first and the
// last step as well as a place in the layout.
void MainView::resized()
{
    MainViewKeyWidths widths;
    widths.header = headerWidth();
    widths.maker = makerWidth();
    widths.slotKeyA = slotKeyA.idealWidth();
    widths.editKeyA = editKeyA.idealWidth();
    widths.slotKeyB = slotKeyB.idealWidth();
    widths.editKeyB = editKeyB.idealWidth();
    widths.scaleKey = scaleKey.idealWidth();
    widths.listenKey = listenKey.idealWidth();
    widths.presetsKey = presetsKey.idealWidth();
    widths.helpKey = helpKey.idealWidth();
    // Bounded by the keys that exist, so a call before the constructor has made them passes over
    // the tabs. The slots of widths.tabKeys follow the tab numbers.
    for (size_t tab = 0; tab < tabKeys.size(); ++tab)
        widths.tabKeys[tab] = tabKeys[tab]->idealWidth();
    widths.loadAudioKey = loadAudioKey.idealWidth();
    widths.resetKey = resetKey.idealWidth();
    widths.verifyKey = verifyKey.idealWidth();
    widths.liveKey = liveKey.idealWidth();
    widths.runKey = runKey.idealWidth();
    widths.playKey = playKey.idealWidth();
    widths.differenceKey = differenceKey.idealWidth();
    widths.holdKey = holdKey.idealWidth();
    widths.clearKey = clearKey.idealWidth();
    widths.exportKey = exportKey.idealWidth();

    const auto layout = layoutMainView (getWidth(), getHeight(), widths);
    slotKeyA.setBounds (layout.slotKeyA);
    editKeyA.setBounds (layout.editKeyA);
    slotKeyB.setBounds (layout.slotKeyB);
    editKeyB.setBounds (layout.editKeyB);
    scaleKey.setBounds (layout.scaleKey);
    listenKey.setBounds (layout.listenKey);
    for (size_t tab = 0; tab < tabKeys.size(); ++tab)
        tabKeys[tab]->setBounds (layout.tabKeys[tab]);
    presetsKey.setBounds (layout.presetsKey);
    helpKey.setBounds (layout.helpKey);

    chart.setBounds (layout.chart);
    // The checks take the chart's own rectangle, so the two stand in for each other without a new
    // layout.
    checksView.setBounds (layout.chart);
    browser.setBounds (layout.content);
    helpView.setBounds (layout.content);

    // The selectors get their bounds whether they are visible or not, so one that appears with
    // another tab is already in place.
    levelKnob.setBounds (layout.levelKnob);
    frequencyKnob.setBounds (layout.frequencyKnob);
    viewSelector.setBounds (layout.viewSelector);
    hviewSelector.setBounds (layout.hviewSelector);
    dviewSelector.setBounds (layout.dviewSelector);
    yviewSelector.setBounds (layout.yviewSelector);
    tviewSelector.setBounds (layout.tviewSelector);
    pviewSelector.setBounds (layout.pviewSelector);
    aviewSelector.setBounds (layout.aviewSelector);
    iviewSelector.setBounds (layout.iviewSelector);
    rviewSelector.setBounds (layout.rviewSelector);
    lviewSelector.setBounds (layout.lviewSelector);
    qmodeSelector.setBounds (layout.qmodeSelector);
    qviewSelector.setBounds (layout.qviewSelector);
    channelSelector.setBounds (layout.channelSelector);

    loadAudioKey.setBounds (layout.loadAudioKey);
    resetKey.setBounds (layout.resetKey);
    verifyKey.setBounds (layout.verifyKey);
    liveKey.setBounds (layout.liveKey);
    runKey.setBounds (layout.runKey);
    playKey.setBounds (layout.playKey);
    differenceKey.setBounds (layout.differenceKey);
    holdKey.setBounds (layout.holdKey);
    clearKey.setBounds (layout.clearKey);
    exportKey.setBounds (layout.exportKey);
}

// Appends to the array without clearing it and without removing duplicates. The lists are kept by
// hand: a new widget's texts are missing from the result until it is added to one of them.
void MainView::collectTexts (juce::StringArray& texts)
{
    // These captions come from none of the sources asked below, so they are written out here.
    texts.addArray ({ "TRELKA", "ANALYZER", "CORVANE AUDIO" });
    for (auto* source : std::initializer_list<ui::TextSource*> {
             &slotKeyA, &editKeyA, &slotKeyB, &editKeyB, &scaleKey, &listenKey, &presetsKey, &helpKey })
        source->collectTexts (texts);
    for (auto& key : tabKeys)
        key->collectTexts (texts);
    for (auto* source : std::initializer_list<ui::TextSource*> {
             &levelKnob, &viewSelector, &hviewSelector, &dviewSelector, &yviewSelector, &tviewSelector,
             &pviewSelector, &aviewSelector, &iviewSelector, &rviewSelector, &loadAudioKey, &lviewSelector,
             &resetKey, &qmodeSelector, &qviewSelector, &playKey, &verifyKey, &frequencyKnob, &channelSelector,
             &liveKey, &runKey, &differenceKey, &holdKey, &clearKey, &exportKey })
        source->collectTexts (texts);
    // A static call: the help texts are collected for the class as a whole, whether or not the
    // overlay is open.
    HelpView::collectTexts (texts);
    // Only the description of each reference is a text to collect; the spec is left out.
    for (const auto& [spec, description] : trelka::builtinReferences())
        texts.add (description);
    browser.collectTexts (texts);
}
} // namespace trelka::plugin
