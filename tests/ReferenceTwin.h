#pragma once

#include "jobs/InstanceDevice.h"
#include "jobs/TwinMeasurement.h"

#include "references/ReferenceSpec.h"
#include "tests/TestPluginBundle.h"

#include <gtest/gtest.h>

#include <memory>

namespace trelka::test
{
// One of the bench's references ("comb:1:241"), or one of the project's VST3 test plug-ins by its
// bundle's name ("vst3:TrelkaTestDelay1s"), measured as a twin measures it: one instance, prepared
// at 48 kHz (or the rate given) with blocks of 512, for every job, and a new device for each.
struct ReferenceTwin
{
    static constexpr double rate = 48000.0;

    explicit ReferenceTwin (const juce::String& spec, double rateToUse = rate) : sampleRate (rateToUse)
    {
        juce::String error;
        if (spec.startsWith ("vst3:"))
        {
            if (const auto description = testPluginDescription (spec.fromFirstOccurrenceOf ("vst3:", false, false)))
                processor = juce::VST3PluginFormat().createInstanceFromDescription (*description, sampleRate, 512, error);
        }
        else
        {
            processor = trelka::parseReferenceSpec (spec, error);
        }
        EXPECT_NE (processor, nullptr) << spec << ": " << error;
        if (processor == nullptr)
            return;
        layout = trelka::chooseBusLayout (*processor, 2);
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
    }

    ~ReferenceTwin()
    {
        if (processor != nullptr)
            processor->releaseResources();
    }

    // A device of its own, for a measurement made outside a twin's job.
    std::unique_ptr<plugin::InstanceDevice> device()
    {
        return std::make_unique<plugin::InstanceDevice> (*processor, layout, sampleRate, 512);
    }

    // A refined job unless told otherwise; with the memory notes and peaks the twin adds.
    plugin::Twin::Result measure (plugin::MeasurementKind kind, double levelDb, bool longJob = true,
                                  double frequencyHz = trelka::testSineHz)
    {
        plugin::InstanceDevice device (*processor, layout, sampleRate, 512);
        const auto settings = settingsFor (kind, levelDb, frequencyHz);
        plugin::Twin::Result result;
        plugin::measureTwinKind (result, { device, 0, device, settings, longJob, nullptr });
        result.memoryNotes = plugin::memoryNotes (device.memory());
        result.movesOverTime = device.memory().movesOverTime;
        result.inputPeakDb = device.inputPeakDb();
        result.outputPeakDb = device.outputPeakDb();
        return result;
    }

    // After a loud sweep, as a user who looked at LINEAR first would measure.
    static plugin::Twin::Settings settingsFor (plugin::MeasurementKind kind, double levelDb, double frequencyHz)
    {
        plugin::Twin::Settings settings;
        settings.kind = kind;
        settings.levelDb = static_cast<float> (levelDb);
        settings.frequencyHz = static_cast<float> (frequencyHz);
        return settings;
    }

    plugin::Twin::Result measureAfterALoudSweep (plugin::MeasurementKind kind, double levelDb)
    {
        measure (plugin::MeasurementKind::response, 0.0);
        return measure (kind, levelDb);
    }

    // A refined job cancelled once its first render has played `seconds` of its stimulus, as when
    // the user changes a setting: what it had fed in stays in the plug-in.
    void measureCancelled (plugin::MeasurementKind kind, double levelDb, double seconds)
    {
        plugin::InstanceDevice device (*processor, layout, sampleRate, 512);
        struct Partway final : trelka::JobControl
        {
            Partway (const plugin::InstanceDevice& d, int blocks) : device (d), blocksLeft (blocks) {}
            bool isCancelled() const override { return ! trelka::isNoLevel (device.inputPeakDb()) && --blocksLeft < 0; }
            const plugin::InstanceDevice& device;
            mutable int blocksLeft;
        };
        const Partway job (device, static_cast<int> (seconds * sampleRate / 512.0));
        device.job = &job;
        plugin::Twin::Result result;
        EXPECT_THROW (plugin::measureTwinKind (result, { device, 0, device, settingsFor (kind, levelDb, trelka::testSineHz), true, nullptr }),
                      trelka::Cancelled);
    }

    double sampleRate;
    std::unique_ptr<juce::AudioPluginInstance> processor;
    trelka::BusLayoutChoice layout;
};
} // namespace trelka::test
