#pragma once

#include "jobs/InstanceDevice.h"
#include "jobs/TwinMeasurement.h"

#include "references/ReferenceSpec.h"

namespace trelka::test
{
// One of the bench's references measured as a twin measures it: one instance, prepared at
// 48 kHz with blocks of 512, for every job, and a new device for each.
struct ReferenceTwin
{
    static constexpr double rate = 48000.0;

    explicit ReferenceTwin (const juce::String& spec)
    {
        juce::String error;
        processor = trelka::parseReferenceSpec (spec, error);
        processor->setPlayConfigDetails (2, 2, rate, 512);
        processor->prepareToPlay (rate, 512);
        layout = trelka::chooseBusLayout (*processor, 2);
    }

    // A refined job unless told otherwise.
    plugin::Twin::Result measure (plugin::MeasurementKind kind, double levelDb, bool longJob = true)
    {
        plugin::InstanceDevice device (*processor, layout, rate, 512);
        plugin::Twin::Settings settings;
        settings.kind = kind;
        settings.levelDb = static_cast<float> (levelDb);
        plugin::Twin::Result result;
        plugin::measureTwinKind (result, { device, 0, device, settings, longJob, nullptr });
        return result;
    }

    // After a loud sweep, as a user who looked at LINEAR first would measure.
    plugin::Twin::Result measureAfterALoudSweep (plugin::MeasurementKind kind, double levelDb)
    {
        measure (plugin::MeasurementKind::response, 0.0);
        return measure (kind, levelDb);
    }

    std::unique_ptr<trelka::ReferenceProcessor> processor;
    trelka::BusLayoutChoice layout;
};
} // namespace trelka::test
