#pragma once

#include "ui/Fonts.h"
#include "ui/MenuLook.h"
#include "ui/StrandedEventWake.h"
#include "editor/FullScreenWindow.h"
#include "editor/MainView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace trelka::plugin
{
class TrelkaProcessor;

// The bench's editor: the main view at one of three base sizes, scaled freely from 85 to 200 %
// with a fixed aspect ratio, or shown full screen in a window of its own. The twins' private
// instances exist exactly while an editor does. Message thread only.
class TrelkaEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TrelkaEditor (TrelkaProcessor& processorToUse);
    ~TrelkaEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The editor takes the keys only to hand them to its view, and keeps them while its view is
    // full screen.
    void focusGained (FocusChangeType cause) override;

    // The one way the size changes by program: a base size (clamped to 0..2) and a scale
    // (clamped to 0.85..2). The processor keeps both for the next editor.
    void setEditorSize (int index, float newScale);
    void applyScale();

    // The scale key's menu, shown at the mouse; its result arrives later.
    void showSizeMenu();
    // Carries out a result of the size menu, shown in or out of full screen.
    void sizeMenuChosen (int result, bool menuWasFullScreen);

    // Switches full screen on or off once the current event has returned.
    void toggleFullScreen();
    void setFullScreen (bool on);

    int getSizeIndex() const { return sizeIndex; }
    float getScale() const { return scale; }
    MainView* getMainView() const { return mainView.get(); }
    juce::Component* getFullScreenWindow() const { return fullScreenWindow.get(); }

private:
    std::shared_ptr<ui::PellunFonts::FontSet> fontSet = ui::fontSet();
    ui::MenuLook look;
    juce::TooltipWindow tooltipWindow { this, 600 };
    ui::StrandedEventWake strandedEventWake;
    TrelkaProcessor& processor;
    std::unique_ptr<MainView> mainView;
    std::unique_ptr<FullScreenWindow> fullScreenWindow;
    int sizeIndex = 1;
    float scale = 1.0f;
    bool resizing = false;

    void storeGeometry();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrelkaEditor)
};
} // namespace trelka::plugin
