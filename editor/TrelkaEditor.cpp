#include "editor/TrelkaEditor.h"

#include "processor/TrelkaProcessor.h"
#include "ui/Theme.h"
#include "editor/EditorGeometry.h"
#include "editor/SizeMenu.h"

namespace trelka::plugin
{
TrelkaEditor::TrelkaEditor (TrelkaProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse), processor (processorToUse)
{
    tooltipWindow.setLookAndFeel (&look);
    sizeIndex = clampSizeIndex (processor.getEditorSizeIndex());
    scale = clampScale (processor.getEditorScale());

    processor.openTwins();

    mainView = std::make_unique<MainView> (processor);
    mainView->onSizeMenu = [this] { showSizeMenu(); };
    mainView->onToggleFullScreen = [this] { toggleFullScreen(); };
    addAndMakeVisible (*mainView);
    setWantsKeyboardFocus (true);

    setEditorSize (sizeIndex, scale);
}

TrelkaEditor::~TrelkaEditor()
{
    // The full-screen window gives the view back before the view goes.
    fullScreenWindow.reset();
    mainView.reset();
    processor.closeTwins();
    tooltipWindow.setLookAndFeel (nullptr);
}

void TrelkaEditor::setEditorSize (int index, float newScale)
{
    resizing = true;
    sizeIndex = clampSizeIndex (index);
    scale = clampScale (newScale);
    const auto& base = editorSize (sizeIndex);

    if (mainView != nullptr)
        mainView->setBounds (0, 0, base.width, base.height);
    const auto smallest = minimumEditorBounds (sizeIndex);
    const auto largest = maximumEditorBounds (sizeIndex);
    setResizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (static_cast<double> (base.width) / static_cast<double> (base.height));
    // After the limits, which let a host resize the editor again. A host may; JUCE's standalone
    // window may not: told so, it sizes itself to a new editor a second time with a wider border,
    // and a window manager slow to grant the first size had JUCE read that size back after asking
    // for the second (a saved 125 % came up as 124 % and was saved so). There the editor's own
    // corner resizes it.
    setResizable (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone, true);
    const auto bounds = scaledEditorBounds (sizeIndex, scale);
    setSize (bounds.getWidth(), bounds.getHeight());
    resizing = false;

    if (mainView != nullptr)
    {
        scale = scaleForWidth (getWidth(), sizeIndex);
        applyScale();
        storeGeometry();
    }
}

void TrelkaEditor::resized()
{
    if (mainView == nullptr)
        return;
    if (! resizing)
        scale = scaleForWidth (getWidth(), sizeIndex);
    applyScale();
    storeGeometry();
}

void TrelkaEditor::storeGeometry()
{
    processor.setEditorGeometry (sizeIndex, scale);
}

void TrelkaEditor::applyScale()
{
    if (fullScreenWindow != nullptr || mainView == nullptr)
        return;
    const auto& base = editorSize (sizeIndex);
    mainView->setBounds (0, 0, base.width, base.height);
    mainView->setTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (base.width),
                                                          static_cast<float> (getHeight()) / static_cast<float> (base.height)));
    mainView->showScaleText (scaleText (scale));
}

void TrelkaEditor::focusGained (FocusChangeType)
{
    if (mainView != nullptr && fullScreenWindow == nullptr)
        mainView->takeKeys();
}

void TrelkaEditor::paint (juce::Graphics& g)
{
    g.fillAll (ui::theme::background);
    if (fullScreenWindow == nullptr)
        return;
    // The editor stays behind, empty, while its view is shown elsewhere.
    g.setColour (ui::theme::inkSoft);
    g.setFont (ui::font (9.0f, ui::Bold, 0.3f));
    g.drawText ("FULL SCREEN  -  ESC TO COME BACK", getLocalBounds(), juce::Justification::centred, false);
}

void TrelkaEditor::showSizeMenu()
{
    const auto inFullScreen = fullScreenWindow != nullptr;
    auto menu = makeSizeMenu (sizeIndex, scale, inFullScreen);
    menu.setLookAndFeel (&look);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe = juce::Component::SafePointer<TrelkaEditor> (this), inFullScreen] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->sizeMenuChosen (result, inFullScreen);
                        });
}

void TrelkaEditor::sizeMenuChosen (int result, bool menuWasFullScreen)
{
    const auto choice = sizeMenuChoice (result, menuWasFullScreen, sizeIndex, scale);
    switch (choice.action)
    {
        case SizeMenuChoice::enterFullScreen:
            setFullScreen (true);
            break;
        case SizeMenuChoice::leaveFullScreen:
            setFullScreen (false);
            break;
        case SizeMenuChoice::resize:
            setEditorSize (choice.sizeIndex, choice.scale);
            break;
        case SizeMenuChoice::nothing:
            break;
    }
}

void TrelkaEditor::toggleFullScreen()
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TrelkaEditor> (this)]
                                     {
                                         if (safe != nullptr)
                                             safe->setFullScreen (safe->fullScreenWindow == nullptr);
                                     });
}

void TrelkaEditor::setFullScreen (bool on)
{
    if (on == (fullScreenWindow != nullptr) || mainView == nullptr)
        return;

    if (! on)
    {
        fullScreenWindow.reset();
        addAndMakeVisible (*mainView);
        applyScale();
        repaint();
        mainView->takeKeys();
        return;
    }

    const auto& base = editorSize (sizeIndex);
    fullScreenWindow = std::make_unique<FullScreenWindow> (*mainView, base.width, base.height);
    fullScreenWindow->onClose = [this] { toggleFullScreen(); };
    fullScreenWindow->setName ("Corvane Trelka");
    fullScreenWindow->setOpaque (true);
    fullScreenWindow->setWantsKeyboardFocus (true);
    // The editor keeps the keys of its window while the view is away. A view that leaves with
    // the keys would have JUCE give them to the next component of the window that takes keys
    // (the standalone window's own Settings button), and the window gives them back to the one
    // that had them last, before the view can ask, when it is active again.
    if (hasKeyboardFocus (true))
        grabKeyboardFocus();
    fullScreenWindow->addAndMakeVisible (*mainView);
    mainView->showScaleText ("FULL SCREEN");
    repaint();

    const auto editorArea = getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editorArea);
    fullScreenWindow->setBounds (display != nullptr ? display->totalArea : editorArea);
    fullScreenWindow->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    fullScreenWindow->setVisible (true);
    fullScreenWindow->toFront (true);
    mainView->takeKeys();
}
} // namespace trelka::plugin
