#pragma once

// Inputs of the status block: slots and results as the processor and the twins would hand
// them over.

#include "editor/StatusLines.h"

#include <memory>

namespace trelka::test
{
inline plugin::StatusSlot slot (const juce::String& name, const juce::String& maker, int latency)
{
    plugin::StatusSlot s;
    s.loaded = true;
    s.name = name;
    s.descriptionName = name;
    s.manufacturer = maker;
    s.latency = latency;
    return s;
}

inline plugin::StatusSlot missingSlot (const juce::String& name)
{
    plugin::StatusSlot s;
    s.missing = true;
    s.name = name;
    return s;
}

// Slot A holds the gain reference, nothing else is set.
inline plugin::StatusInput aLoaded()
{
    plugin::StatusInput input;
    input.slots[0] = slot ("Reference Gain", "Corvane Audio", 0);
    return input;
}

// A refined result of the gain reference at 48 kHz that took 0.9 s.
inline std::shared_ptr<plugin::Twin::Result> measured (int kind)
{
    auto result = std::make_shared<plugin::Twin::Result>();
    result->settings.kind = static_cast<plugin::MeasurementKind> (kind);
    result->pluginName = "Reference Gain";
    result->sampleRate = 48000.0;
    result->seconds = 0.9;
    result->refined = true;
    return result;
}

inline std::shared_ptr<const plugin::ProgramAudio> programAudio (const juce::String& name, int samples, double rate,
                                                                 bool truncated)
{
    auto program = std::make_shared<plugin::ProgramAudio>();
    program->file = juce::File ("/music").getChildFile (name);
    program->audio.setSize (2, samples);
    program->sampleRate = rate;
    program->truncated = truncated;
    return program;
}
} // namespace trelka::test
