/*
 * Builds the two parameter sets, one for the host and one for the editor's settings, out of
 * identifiers from SettingIds.h. Small helpers wrap JUCE's parameter classes, so each line gives
 * just an identifier, a name and the values or range. A choice is stored by its index, so the
 * order of its strings is part of its meaning.
 */
#include "processor/ParameterLayouts.h"

#include "engine/SineAnalysis.h"
#include "processor/SettingIds.h"

#include <cmath>

namespace trelka::plugin
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The 1 is JUCE's version hint, the same for each parameter made here.
juce::ParameterID id (const char* name)
{
    return { name, 1 };
}

// The final 0 is the default index, so the first string in the list is the default: putting
// another in front changes it.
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

// JUCE maps a value to travel as ((value - start) / (end - start)) ^ skew. Solving for a travel of
// 0.5 at 1000 Hz gives ln 0.5 / ln (980 / 19980), about 0.23.
double frequencySkew()
{
    return std::log (0.5) / std::log ((1000.0 - 20.0) / (20000.0 - 20.0));
}

Layout createParameterLayout()
{
    Layout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (id (parameterIds::bypass), "Bypass", false));
    addChoice (layout, parameterIds::listen, "Listen", { "A", "B", "Dry" });
    // The range reads start, end, step, skew; a skew of 1 keeps the travel linear in dB.
    addFloat (layout, parameterIds::output, "Output", { -24.0f, 12.0f, 0.01f, 1.0f }, 0.0f, "dB");
    return layout;
}

Layout createSettingsLayout()
{
    Layout layout;
    addFloat (layout, settingIds::level, "Test Level", { -60.0f, 0.0f, 0.1f, 1.0f }, -18.0f, "dBFS");
    addChoice (layout, settingIds::view, "View", { "Magnitude", "Phase", "Delay", "Impulse" });
    addChoice (layout, settingIds::channel, "Channel", { "Left", "Right", "Mid", "Side" });
    // These strings must stay in the order of the Tab enum, since a tab's number is its index
    // here: "Aliasing" is 5, as is Tab::aliasing. A tab added to one needs the same place in the
    // other, and tabCount raised.
    addChoice (layout, settingIds::tab, "Tab",
               { "Linear", "Harmonics", "Distortion", "Dynamics", "Time", "Aliasing", "IMD", "Live", "Probe",
                 "Performance", "Checks", "Program" });
    addChoice (layout, settingIds::hview, "Harmonics View", { "Harmonics", "Hammerstein" });
    layout.add (std::make_unique<juce::AudioParameterBool> (id (settingIds::live), "Live", true));
    layout.add (std::make_unique<juce::AudioParameterBool> (id (settingIds::difference), "Difference", false));
    addChoice (layout, settingIds::dview, "Distortion View",
               { "Spectrum", "Against Level", "Against Frequency", "Levels" });
    addChoice (layout, settingIds::yview, "Dynamics View",
               { "Static Curve", "Attack and Release", "Scope", "Transfer" });
    addChoice (layout, settingIds::tview, "Time View", { "Decay", "Noise" });
    addChoice (layout, settingIds::pview, "Performance View", { "Block Size", "In the DAW" });
    addChoice (layout, settingIds::aview, "Aliasing View", { "Spectrogram", "Worst Lines" });
    addChoice (layout, settingIds::iview, "IMD View", { "SMPTE", "CCIF", "DFD", "Multitone" });
    addChoice (layout, settingIds::rview, "Program View", { "Spectrum", "Difference", "Spectrogram", "Null" });
    addChoice (layout, settingIds::lview, "Live View", { "Spectrum", "Transfer", "Loudness", "Gain", "Stereo" });
    addChoice (layout, settingIds::qmode, "Probe Mode", { "Send", "Return", "Loop", "File" });
    addChoice (layout, settingIds::qview, "Probe View", { "Response", "Harmonics", "Sine", "Multitone" });
    // The limits repeat those inside frequencySkew; changing them in one place alone would move
    // 1000 Hz away from mid-travel.
    addFloat (layout, settingIds::freq, "Frequency", { 20.0f, 20000.0f, 1.0f, static_cast<float> (frequencySkew()) },
              static_cast<float> (trelka::testSineHz), "Hz");
    return layout;
}
} // namespace trelka::plugin
