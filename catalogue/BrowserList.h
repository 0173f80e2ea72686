#pragma once

#include "catalogue/PluginBrowser.h"

namespace trelka::plugin
{
// The browser's rows with their stars, in a viewport. A click on a star toggles the favourite,
// a click elsewhere selects the row, a double click loads it. Only the rows in the clip region
// are painted.
class PluginBrowser::List : public juce::Component
{
public:
    explicit List (PluginBrowser& owner);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    int getHover() const { return hover; }

private:
    // The row under a point of the list, which may lie past the last row.
    static int rowAt (const juce::MouseEvent& event);

    PluginBrowser& browser;
    int hover = -1;
};
} // namespace trelka::plugin
