#pragma once

#include "processor/SettingsHolder.h"
#include "ui/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace trelka::test
{
// Counts what a host would see of one parameter: gesture starts and ends and value changes.
// A gesture that starts while another is open, or ends while none is, is counted as a fault.
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessorParameter& watched) : parameter (watched) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    int begins = 0, ends = 0, changes = 0, faults = 0;
    bool open() const { return begins > ends; }

private:
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting == open())
            ++faults;
        ++(starting ? begins : ends);
    }

    juce::AudioProcessorParameter& parameter;
};

// A mouse event at a position of the component, as JUCE would deliver it.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, clicks, false };
}

// Keeps the embedded typefaces loaded for a test, so that each font request does not build them,
// and holds the editor's settings for widgets to bind to.
class WidgetTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& setting (const char* id) { return *settings.settings.getParameter (id); }

    std::shared_ptr<ui::PellunFonts::FontSet> fonts = ui::fontSet();
    plugin::SettingsHolder settings;
};

// The component painted into a transparent image of its size.
inline juce::Image paintToImage (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace trelka::test
