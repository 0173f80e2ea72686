// The main view's menus and choosers: presets, listening, the program-material file, and the
// plug-ins loaded into the slots from a file or the browser.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "editor/Choosers.h"
#include "editor/PluginFileTypes.h"
#include "editor/ViewMenus.h"

namespace trelka::plugin
{
namespace
{
// Gives null when the tree has no listen parameter or it is not a choice, so each caller checks
// before using it.
juce::AudioParameterChoice* listenChoice (TrelkaProcessor& processor)
{
    return dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (parameterIds::listen));
}
} // namespace

void MainView::showPresetMenu()
{
    showMenuFor (makePresetMenu(), look, presetsKey, *this, [] (MainView& view, int id) { view.onPresetChosen (id); });
}

void MainView::onPresetChosen (int id)
{
    // Menu ids are the preset's index plus one, since JUCE keeps 0 for a dismissed menu: id 3
    // applies preset 2.
    if (id > 0)
        applyPreset (id - 1);
}

juce::PopupMenu MainView::listenMenu() const
{
    const auto* listen = listenChoice (processor);
    // Without the parameter the menu is built as if the first choice were set; showListenMenu does
    // not open it in that case.
    return makeListenMenu (listen != nullptr ? listen->getIndex() : 0, slotLoaded (1));
}

void MainView::showListenMenu()
{
    if (listenChoice (processor) == nullptr)
        return;
    showMenuFor (listenMenu(), look, listenKey, *this, [] (MainView& view, int id) { view.onListenChosen (id); });
}

// Takes the menu's id, which is the choice's index plus one, and sets the parameter through the
// host. Id 1 is index 0, which is A, and id 2 is index 1, which is B.
void MainView::onListenChosen (int id)
{
    auto* listen = listenChoice (processor);
    if (listen == nullptr || id == 0)
        return;
    // The gesture brackets the change so that a host recording automation sees one complete edit.
    // The host takes values from 0 to 1, so the index is converted: among three choices, index 1
    // would be sent as 0.5.
    listen->beginChangeGesture();
    listen->setValueNotifyingHost (listen->convertTo0to1 (static_cast<float> (id - 1)));
    listen->endChangeGesture();
}

void MainView::chooseAudio()
{
    const auto program = processor.getProgramAudio();
    // Passes on the file of the program now loaded, or an empty File when there is none.
    const auto spec = audioChooser (program != nullptr ? program->file : juce::File());
    // The member is shared by all the view's dialogs, so opening one replaces the chooser of the
    // one before.
    fileChooser = makeChooser (spec);
    fileChooser->launchAsync (spec.flags,
                              [safe = juce::Component::SafePointer<MainView> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->onAudioChosen (chooser.getResult());
                              });
}

void MainView::onAudioChosen (const juce::File& file)
{
    // An empty File means the dialog was cancelled, and the loaded program stays.
    if (file != juce::File())
        loadAudioFile (file);
}

void MainView::chooseFile (int slot)
{
    const auto spec = pluginChooser();
    fileChooser = makeChooser (spec);
    // The slot is captured by value, since the answer comes after this method has returned.
    fileChooser->launchAsync (spec.flags,
                              [safe = juce::Component::SafePointer<MainView> (this), slot] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->onPluginFileChosen (slot, chooser.getResult());
                              });
}

void MainView::onPluginFileChosen (int slot, const juce::File& file)
{
    if (file != juce::File())
        loadPluginFile (slot, file);
}

// One file can hold several plug-ins; pluginTypeToLoad picks the one to load, and null ends in a
// status line with the slot untouched.
void MainView::loadPluginFile (int slot, const juce::File& file)
{
    const auto types = findPluginTypes (processor.getFormatManager(), file);
    if (const auto* type = pluginTypeToLoad (types))
    {
        loadSlot (slot, *type);
        return;
    }
    statusLine = "No plug-in found in " + file.getFileName();
    repaint();
}

// The load has ended, one way or the other, when processor.loadSlot returns, so its outcome goes
// straight into the status line: the slot's notice on success, the error text otherwise.
void MainView::loadSlot (int slot, const juce::PluginDescription& description)
{
    statusLine = "Loading " + description.name + "...";
    repaint();
    juce::String error;
    const auto loaded = processor.loadSlot (slot, description, {}, error, TrelkaProcessor::keepWhatWasLoaded);
    statusLine = loaded ? takeSlotNotice (slot) : error;
    // Both follow a failed load too, so the keys and the chart show whatever the slots hold now.
    refreshHeader();
    updateChart();
}
} // namespace trelka::plugin
