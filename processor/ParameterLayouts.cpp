#include "processor/ParameterLayouts.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID id (const char* name)
{
    return { name, 1 };
}

void addChoice (Layout& layout, const char* identifier, const char* name, juce::StringArray choices)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (identifier), name, std::move (choices), 0));
}

void addFloat (Layout& layout, const char* identifier, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, const char* label)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (identifier), name, range, defaultValue,
                                                             juce::AudioParameterFloatAttributes().withLabel (label)));
}
} // namespace

double frequencySkew()
{
    return std::log (0.5) / std::log ((1000.0 - 20.0) / (20000.0 - 20.0));
}

Layout createParameterLayout()
{
    Layout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("bypass"), "Bypass", false));
    addChoice (layout, "listen", "Listen", { "A", "B", "Dry" });
    addFloat (layout, "output", "Output", { -24.0f, 12.0f, 0.01f, 1.0f }, 0.0f, "dB");
    return layout;
}

Layout createSettingsLayout()
{
    Layout layout;
    addFloat (layout, "level", "Test Level", { -60.0f, 0.0f, 0.1f, 1.0f }, -18.0f, "dBFS");
    addChoice (layout, "view", "View", { "Magnitude", "Phase", "Delay", "Impulse" });
    addChoice (layout, "channel", "Channel", { "Left", "Right", "Mid", "Side" });
    addChoice (layout, "tab", "Tab",
               { "Linear", "Harmonics", "Distortion", "Dynamics", "Time", "Aliasing", "IMD", "Live", "Probe",
                 "Performance", "Checks", "Program" });
    addChoice (layout, "hview", "Harmonics View", { "Harmonics", "Hammerstein" });
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("live"), "Live", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("difference"), "Difference", false));
    addChoice (layout, "dview", "Distortion View", { "Spectrum", "Against Level", "Against Frequency", "Levels" });
    addChoice (layout, "yview", "Dynamics View", { "Static Curve", "Attack and Release", "Scope", "Transfer" });
    addChoice (layout, "tview", "Time View", { "Decay", "Noise" });
    addChoice (layout, "pview", "Performance View", { "Block Size", "In the DAW" });
    addChoice (layout, "aview", "Aliasing View", { "Spectrogram", "Worst Lines" });
    addChoice (layout, "iview", "IMD View", { "SMPTE", "CCIF", "DFD", "Multitone" });
    addChoice (layout, "rview", "Program View", { "Spectrum", "Difference", "Spectrogram", "Null" });
    addChoice (layout, "lview", "Live View", { "Spectrum", "Transfer", "Loudness", "Gain", "Stereo" });
    addChoice (layout, "qmode", "Probe Mode", { "Send", "Return", "Loop", "File" });
    addChoice (layout, "qview", "Probe View", { "Response", "Harmonics", "Sine", "Multitone" });
    addFloat (layout, "freq", "Frequency", { 20.0f, 20000.0f, 1.0f, static_cast<float> (frequencySkew()) }, 997.0f,
              "Hz");
    return layout;
}
} // namespace trelka::plugin
