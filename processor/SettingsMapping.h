#pragma once

#include "jobs/Twin.h"
#include "processor/SettingIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace trelka::plugin
{
// The SETTINGS values that decide what the twins measure, as raw parameter values (choice
// parameters hold their index).
struct MeasurementSettingsValues
{
    float level = -18.0f;
    float channel = 0.0f;
    float tab = 0.0f;
    float live = 1.0f;
    float dview = 0.0f;
    float freq = static_cast<float> (trelka::testSineHz);
    float yview = 0.0f;
    float tview = 0.0f;
    float aview = 0.0f;
    float iview = 0.0f;
    float qmode = 0.0f;
};

// What the processor hands on: the same record and LIVE flag to both twins, the mode to the
// probe engine (0 send, 1 return, 2 loop, 3 file).
struct MeasurementChoice
{
    Twin::Settings twin;
    bool live = true;
    int probeMode = 0;
};

// The SETTINGS identifiers the processor listens to, in the order it registers them.
inline constexpr std::array<const char*, 11> measurementSettingIds {
    settingIds::level, settingIds::channel, settingIds::tab,   settingIds::live,  settingIds::dview, settingIds::freq,
    settingIds::yview, settingIds::tview,   settingIds::aview, settingIds::iview, settingIds::qmode
};

MeasurementSettingsValues readMeasurementSettings (juce::AudioProcessorValueTreeState& settings);

// The tab and its view choose the kind; only kinds that measure at one frequency take "freq".
MeasurementChoice mapMeasurementSettings (const MeasurementSettingsValues& values);
} // namespace trelka::plugin
