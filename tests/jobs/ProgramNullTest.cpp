#include "jobs/ProgramNull.h"
#include "jobs/TestAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using trelka::plugin::ProgramNull;
using trelka::plugin::Twin;

constexpr double rate = 48000.0;
constexpr int frames = 48000;
constexpr int delay = 10;

// A render of program material as a twin publishes it.
std::shared_ptr<const Twin::Result> render (int id, const juce::AudioBuffer<float>& audio)
{
    auto result = std::make_shared<Twin::Result>();
    result->id = id;
    result->kind = static_cast<int> (trelka::plugin::MeasurementKind::program);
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

std::shared_ptr<const ProgramNull::Result> waitForResult (const ProgramNull& worker, int idA, int idB)
{
    for (int tries = 0; tries < 1000; ++tries)
    {
        if (auto result = worker.getResult(); result != nullptr && result->idA == idA && result->idB == idB)
            return result;
        juce::Thread::sleep (5);
    }
    ADD_FAILURE() << "no result for " << idA << ", " << idB;
    return worker.getResult();
}

TEST (ProgramNull, HalfLevelDelayedRenderNullsWithItsLagAndGainAndPublishesNoAudio)
{
    const Renders renders;
    ProgramNull worker;
    EXPECT_EQ (worker.getResult(), nullptr);
    worker.setInputs (render (4, renders.a), render (9, renders.b));
    const auto result = waitForResult (worker, 4, 9);

    EXPECT_EQ (result->test.lag, -delay);
    EXPECT_NEAR (result->test.gainDb, 20.0 * std::log10 (2.0), 0.01);
    EXPECT_LE (result->test.residualDb, -100.0);
    EXPECT_EQ (result->test.residual.getNumChannels(), 0);
    EXPECT_EQ (result->test.residual.getNumSamples(), 0);

    EXPECT_TRUE (result->program.spectrogramIn.empty());
    EXPECT_TRUE (result->program.spectrogramOut.empty());
    EXPECT_FALSE (result->program.bands.empty());
    EXPECT_FALSE (result->program.freq.empty());
    EXPECT_NEAR (result->program.seconds, frames / rate, 1e-9);
    EXPECT_GT (result->program.loudnessIn.integratedLufs, -300.0); // A's render
    EXPECT_LT (result->program.loudnessOut.integratedLufs, -100.0); // the residual
}

TEST (ProgramNull, APairIsNulledOnceAndANewRenderOfBAloneAgain)
{
    const Renders renders;
    ProgramNull worker;
    const auto a = render (1, renders.a);
    worker.setInputs (a, render (1, renders.b));
    const auto first = waitForResult (worker, 1, 1);

    // Fresh records with the same ids, as well as the same records: nothing is computed again.
    for (int i = 0; i < 5; ++i)
        worker.setInputs (render (1, renders.a), render (1, renders.b));
    juce::Thread::sleep (200);
    EXPECT_EQ (worker.getResult(), first);

    worker.setInputs (a, render (2, renders.b));
    const auto second = waitForResult (worker, 1, 2);
    EXPECT_NE (second, first);
    EXPECT_EQ (second->test.lag, -delay);
}

TEST (ProgramNull, AViewMayStoreThePairItselfAndSignalTheThread)
{
    const Renders renders;
    ProgramNull worker;
    {
        const juce::ScopedLock sl (worker.lock);
        worker.inputA = render (4, renders.a);
        worker.inputB = render (7, renders.b);
    }
    worker.wake.signal();

    const auto result = waitForResult (worker, 4, 7);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->test.lag, -delay);

    const juce::ScopedLock sl (worker.lock);
    EXPECT_EQ (worker.result, result);
}

TEST (ProgramNull, TooShortRendersPublishTheNullTestsDefaultsWithoutAnalysis)
{
    juce::AudioBuffer<float> shortAudio (2, 100);
    shortAudio.clear();
    ProgramNull worker;
    auto missing = std::make_shared<Twin::Result>();
    missing->id = 8;
    worker.setInputs (render (7, shortAudio), missing);
    const auto result = waitForResult (worker, 7, 8);

    EXPECT_EQ (result->test.lag, 0);
    EXPECT_EQ (result->test.residualDb, -300.0);
    EXPECT_TRUE (result->program.freq.empty());
}

TEST (ProgramNull, AJobThatRunsOutOfMemoryPublishesNothingAndTheWorkerGoesOn)
{
    const Renders renders;
    ProgramNull worker;

    // The null test's correlation needs far more than this.
    trelka::test::refuseAllocationsAbove (1 << 20);
    worker.setInputs (render (1, renders.a), render (1, renders.b));
    juce::Thread::sleep (300);
    trelka::test::allowAllAllocations();
    EXPECT_EQ (worker.getResult(), nullptr);

    // The failed pair is not tried again; the next one is nulled.
    juce::Thread::sleep (600);
    EXPECT_EQ (worker.getResult(), nullptr);
    worker.setInputs (render (1, renders.a), render (2, renders.b));
    EXPECT_EQ (waitForResult (worker, 1, 2)->test.lag, -delay);
}
} // namespace
