// The keys, the focus that keeps them where typing belongs, and audio files dropped on the view.

#include "editor/MainView.h"

#include "processor/TrelkaProcessor.h"
#include "editor/AudioFileTypes.h"
#include "editor/Tabs.h"

#include <algorithm>

namespace trelka::plugin
{
bool MainView::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Escape closes what is open, even with modifiers held or the browser in front; with
    // nothing open it is the parent's (full screen leaves on it).
    if (code == juce::KeyPress::escapeKey)
    {
        if (helpView.isVisible())
        {
            helpView.setVisible (false);
            helpKey.setOn (false);
            return true;
        }
        if (browser.isVisible())
        {
            browser.close();
            return true;
        }
        return false;
    }

    // The browser and its search box have the keys while it is open; a key that reaches the
    // view meanwhile is the browser's too.
    if (browser.isVisible())
        return browser.keyPressed (key);
    const auto modifiers = key.getModifiers();
    if (modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    if (code == juce::KeyPress::F1Key || c == '?')
    {
        showHelp (! helpView.isVisible());
        return true;
    }
    if (code == juce::KeyPress::F11Key || c == 'f')
    {
        if (onToggleFullScreen)
            onToggleFullScreen();
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const auto next = stepTab (currentTab(), code == juce::KeyPress::leftKey ? -1 : 1);
        setSetting (settingIds::tab, static_cast<float> (tabValue (next)));
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (const auto views = viewSetting (currentTab()); views.id != nullptr && views.views > 0)
        {
            const auto v = getSetting (views.id);
            const auto step = code == juce::KeyPress::upKey ? views.views - 1 : 1;
            setSetting (views.id, static_cast<float> ((v + step) % views.views));
        }
        return true;
    }

    switch (c)
    {
        case 'c':
            clearHeldCurves();
            return true;
        case 'd':
            if (differenceKey.isEnabled())
                setSetting (settingIds::difference, getSetting (settingIds::difference) == 0 ? 1.0f : 0.0f);
            return true;
        case 'e':
            showExportMenu();
            return true;
        case 'h':
            holdCurve();
            return true;
        case 'l':
            setSetting (settingIds::live, getSetting (settingIds::live) == 0 ? 1.0f : 0.0f);
            return true;
        case 'p':
            showPresetMenu();
            return true;
        case 'r':
            runMeasurement();
            return true;
        case 's':
            swapListening();
            return true;
        default:
            return false;
    }
}

// What is heard goes from A to B when B holds a plug-in, and back to A from anything else.
void MainView::swapListening()
{
    auto* listen = dynamic_cast<juce::AudioParameterChoice*> (processor.getParameterTree().getParameter (parameterIds::listen));
    if (listen == nullptr)
        return;
    const auto toB = listen->getIndex() == 0 && slotLoaded (1);
    listen->beginChangeGesture();
    listen->setValueNotifyingHost (listen->convertTo0to1 (toB ? 1.0f : 0.0f));
    listen->endChangeGesture();
    statusLine = toB ? "Listening to B" : "Listening to A";
    repaint();
}

void MainView::showHelp (bool show)
{
    if (show)
    {
        browser.close();
        helpView.setTab (tabValue (currentTab()));
        helpView.toFront (false);
    }
    helpView.setVisible (show);
    helpKey.setOn (show);
}

void MainView::mouseDown (const juce::MouseEvent& event)
{
    // A click into a text box, or anywhere in the browser (a row, say), leaves the keys where
    // the click put them: the browser passes them on to its search box.
    for (auto* component = event.originalComponent; component != nullptr; component = component->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (component) != nullptr || component == &browser)
            return;
    takeKeys();
}

void MainView::takeKeys()
{
    if (! isShowing())
        return;
    if (browser.isVisible())
    {
        if (! browser.hasKeyboardFocus (true))
            browser.grabKeyboardFocus();
    }
    else if (! hasKeyboardFocus (false))
    {
        grabKeyboardFocus();
    }
}

void MainView::globalFocusChanged (juce::Component* focused)
{
    // Nothing else in the view's window uses the keys, and a window gives them back to the
    // component that had them last whenever it is active again. So a focus that lands there
    // outside the view goes on to it: the window itself as it becomes active (JUCE's top-level
    // windows want the keys), or a button of the window clicked (the standalone window's Options
    // and Settings), whose menu or dialog would otherwise leave the keys with the button.
    if (focused != nullptr && focused != this && ! isParentOf (focused)
        && focused->getTopLevelComponent() == getTopLevelComponent())
        takeKeys();
}

bool MainView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), [] (const juce::String& file) { return isAudioFileName (file); });
}

void MainView::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHighlight = true;
    repaint();
}

void MainView::fileDragExit (const juce::StringArray&)
{
    dropHighlight = false;
    repaint();
}

void MainView::filesDropped (const juce::StringArray& files, int, int)
{
    dropHighlight = false;
    for (const auto& file : files)
        if (isAudioFileName (file))
        {
            loadAudioFile (juce::File (file));
            break;
        }
    repaint();
}

void MainView::loadAudioFile (const juce::File& file)
{
    // Read on the processor's loader thread: a file can take seconds to decode. The timer takes
    // in how the read ended.
    programRequest = processor.startLoadingProgram (file);
    statusLine = "Loading " + file.getFileName() + "...";
    repaint();
}
} // namespace trelka::plugin
