#pragma once

#include "ui/TextSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace trelka::ui
{
// The editor's rotary control: a track with the value arc, a metal body with a white pointer,
// the value and its caption. Dragging, the wheel and a double click reach the bound parameter
// only as change gestures; the knob keeps no value of its own.
class Knob : public juce::Component,
             public juce::SettableTooltipClient,
             public TextSource
{
public:
    // The body picture, kept until the display's pixel scale changes.
    struct BodyImage
    {
        float diameter = 22.0f;
        juce::Image image;
        float scale = 1.0f;
    };

    // Travel either side of twelve o'clock, in radians (145 degrees).
    static constexpr float travel = 2.5307274f;
    // Pixels of vertical drag for the whole range, without and with Shift.
    static constexpr float dragPixels = 220.0f;
    static constexpr float fineDragPixels = 900.0f;

    Knob (juce::String caption, std::function<juce::String (float)> valueToText);
    ~Knob() override;

    // Attaches to a parameter (not owned); null leaves the knob unbound and disabled.
    void bind (juce::RangedAudioParameter* newParameter);

    float getValue() const { return value; }
    const BodyImage& getBody() const { return body; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    void collectTexts (juce::StringArray& texts) override;

private:
    void drawBody (juce::Graphics& g, juce::Point<float> centre);
    void renderBody (float pixelScale);

    juce::String label;
    std::function<juce::String (float)> valueText;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    BodyImage body;
    float value = 0.0f;
    float dragValue = 0.0f;
    float dragY = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace trelka::ui
