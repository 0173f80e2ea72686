#pragma once

// The program-null worker's test inputs, shared by its tests and its out-of-memory test.

#include "jobs/ProgramNull.h"

#include <gtest/gtest.h>

#include <random>

namespace trelka::test::program_null
{
using trelka::plugin::ProgramNull;
using trelka::plugin::Twin;

inline constexpr double rate = 48000.0;
inline constexpr int frames = 48000;
inline constexpr int delay = 10;

// A render of program material as a twin publishes it.
inline std::shared_ptr<const Twin::Result> render (int id, const juce::AudioBuffer<float>& audio)
{
    auto result = std::make_shared<Twin::Result>();
    result->id = id;
    result->settings.kind = trelka::plugin::MeasurementKind::program;
    result->sampleRate = rate;
    result->programOutput = std::make_shared<const juce::AudioBuffer<float>> (audio);
    return result;
}

// Noise that ends in silence, and the same at half the level, 10 samples late.
struct Renders
{
    Renders() : a (2, frames), b (2, frames)
    {
        std::mt19937 random (3);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        a.clear();
        b.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames - 100; ++i)
                a.setSample (c, i, uniform (random));
        for (int c = 0; c < 2; ++c)
            for (int i = delay; i < frames; ++i)
                b.setSample (c, i, 0.5f * a.getSample (c, i - delay));
    }

    juce::AudioBuffer<float> a, b;
};

// Waits for the worker to publish the pair's result; the thread runs at low priority, so on a busy
// machine that may take a while.
inline std::shared_ptr<const ProgramNull::Result> waitForResult (const ProgramNull& worker, int idA, int idB)
{
    for (int tries = 0; tries < 6000; ++tries)
    {
        if (auto result = worker.getResult(); result != nullptr && result->idA == idA && result->idB == idB)
            return result;
        juce::Thread::sleep (5);
    }
    ADD_FAILURE() << "no result for " << idA << ", " << idB;
    return worker.getResult();
}

} // namespace trelka::test::program_null
