#include "ui/editor/MainView.h"

#include "ui/Theme.h"

namespace trelka::plugin
{
// Stand-in until the painted header lands: the background and the dark panel of the content.
void MainView::paint (juce::Graphics& g)
{
    g.fillAll (ui::theme::background);
    g.setColour (ui::theme::deepInk);
    g.fillRoundedRectangle (contentArea().toFloat(), 12.0f);
}
} // namespace trelka::plugin
