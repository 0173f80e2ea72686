#pragma once

#include "ui/TextSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace trelka::plugin
{
// Stand-in for the plug-in browser until it lands, with the surface the main view uses: it
// remembers the slot it was opened for, shows and hides, draws nothing and lets clicks through.
class PluginBrowserStandIn final : public juce::Component, public ui::TextSource
{
public:
    // One loadable line of the browser.
    struct Row
    {
        juce::String name;
        juce::String maker;
        juce::String type;
        juce::String identifier;
        bool loadable = true;
        bool loadAsFile = false;
        juce::PluginDescription description;
        juce::File file;
    };

    PluginBrowserStandIn();

    std::function<void (int slot, const Row& row)> onLoad;
    std::function<void (int slot)> onChooseFile;
    std::function<void (int slot)> onUnload;

    // Opens the browser for slot 0 (A) or 1 (B); UNLOAD is offered only when the slot holds a plug-in.
    void openFor (int slot, bool slotHasPlugin);
    void close();

    int getSlot() const { return slot; }
    bool canUnload() const { return unloadable; }

    void collectTexts (juce::StringArray& texts) override;

private:
    int slot = 0;
    bool unloadable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginBrowserStandIn)
};
} // namespace trelka::plugin
