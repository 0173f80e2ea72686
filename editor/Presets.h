#pragma once

#include "engine/SineAnalysis.h"
#include "processor/SettingIds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace trelka::plugin
{
// A measurement preset: the tab and view that matter for one kind of plug-in, with its level and
// frequency. A level of 0 or a frequency of 0 keeps the current setting.
struct Preset
{
    const char* name;
    const char* description;
    Tab tab;
    const char* viewSetting;
    int viewIndex;
    float level;
    float frequency;
};

inline constexpr float presetSineHz = static_cast<float> (trelka::testSineHz);

inline constexpr std::array<Preset, 5> presets { {
    { "EQ", "frequency response at -18 dBFS", Tab::linear, settingIds::view, 0, -18.0f, 0.0f },
    { "Saturation", "harmonics against frequency at -12 dBFS", Tab::harmonics, settingIds::hview, 0, -12.0f, 0.0f },
    { "Compressor", "static curve: threshold, ratio, knee", Tab::dynamics, settingIds::yview, 0, 0.0f, presetSineHz },
    { "Reverb", "decay: RT60, EDT and tail", Tab::time, settingIds::tview, 0, -12.0f, 0.0f },
    { "Limiter", "THD against level, up to 0 dBFS", Tab::distortion, settingIds::dview, 1, 0.0f, presetSineHz },
} };

// The preset's name; the index is clamped to the table.
juce::String presetName (int index);

// One write of a setting, by id, in the setting's own units.
struct SettingWrite
{
    const char* id;
    float value;
};

// The writes a preset makes, in order: its view, its level (when below 0), its frequency (when
// above 0), LIVE on, then its tab. The index is clamped to the table.
std::vector<SettingWrite> presetWrites (int index);

// The status line after a preset: "Preset: " with its name and description.
juce::String presetStatus (int index);
} // namespace trelka::plugin
