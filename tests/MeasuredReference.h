#pragma once

// The bench's own references measured as a twin measures them, and the closed forms the tests
// hold them to.

#include "hosting/BusLayoutChoice.h"
#include "jobs/InstanceDevice.h"
#include "jobs/TwinMeasurement.h"
#include "references/ReferenceSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

namespace trelka::test
{
// One reference prepared at the rate with blocks of 512; a new device for every job and one
// instance for all of them, as a twin has.
struct MeasuredReference
{
    explicit MeasuredReference (const juce::String& spec, double rateToUse = 48000.0) : rate (rateToUse)
    {
        juce::String error;
        processor = parseReferenceSpec (spec, error);
        EXPECT_NE (processor, nullptr) << error;
        processor->setPlayConfigDetails (2, 2, rate, 512);
        processor->prepareToPlay (rate, 512);
        layout = chooseBusLayout (*processor, 2);
    }

    std::unique_ptr<plugin::InstanceDevice> device()
    {
        return std::make_unique<plugin::InstanceDevice> (*processor, layout, rate, 512);
    }

    // The twin's measurement of the kind at the level: refined (its long sweep) or quick.
    plugin::Twin::Result measure (plugin::MeasurementKind kind, double levelDb, double frequencyHz = testSineHz,
                                  bool refined = true)
    {
        const auto rendering = device();
        plugin::Twin::Settings settings;
        settings.kind = kind;
        settings.levelDb = static_cast<float> (levelDb);
        settings.frequencyHz = static_cast<float> (frequencyHz);
        plugin::Twin::Result result;
        plugin::measureTwinKind (result, { *rendering, 0, *rendering, settings, refined, nullptr });
        return result;
    }

    double rate;
    std::unique_ptr<ReferenceProcessor> processor;
    BusLayoutChoice layout;
};

// "comb:1:241", y[n] = x[n] + g·y[n - 241] with 60 dB of decay in 1 s (g = 10^(-3·241 / fs)), at
// a frequency: 1 / (1 - g·e^(-iω·241)).
inline std::complex<double> combResponse (double hz, double rate = 48000.0)
{
    const auto g = std::pow (10.0, -3.0 * 241.0 / rate);
    return 1.0 / (1.0 - g * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * 241.0 / rate));
}

inline double combGainDb (double hz, double rate = 48000.0)
{
    return 20.0 * std::log10 (std::abs (combResponse (hz, rate)));
}
} // namespace trelka::test
