#pragma once

#include "ui/TextSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace trelka::ui
{
// A row of segments choosing one value of a choice parameter. It keeps no choice of its own:
// every click goes to the parameter as a gesture and the parameter's callback moves the pill.
class Segmented : public juce::Component,
                  public juce::SettableTooltipClient,
                  public TextSource
{
public:
    explicit Segmented (juce::StringArray segmentLabels);
    ~Segmented() override;

    // Attaches to a parameter (not owned); null leaves the control unbound and disabled.
    void bind (juce::RangedAudioParameter* newParameter);

    int getSelected() const { return selected; }
    int getHovered() const { return hovered; }

    // The segment under x, -1 for none. Truncation towards zero makes a point up to one segment
    // left of the first one still count as the first.
    static int segmentAt (float x, float width, int count);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

    void collectTexts (juce::StringArray& texts) override;

private:
    int segmentAt (float x) const;

    juce::StringArray labels;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int selected = 0;
    int hovered = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
} // namespace trelka::ui
