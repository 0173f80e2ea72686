/*
 * Runs the null-test worker on pairs of synthetic renders and checks what it publishes. Each test
 * hands over a pair, through setInputs or by storing it under the worker's lock and signalling,
 * then polls until a result with both ids appears. That makes the ids the link between input and
 * result, so a test that needs a new result has to use a pair of ids not yet published.
 */
#include "ProgramNullRenders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace trelka::test::program_null;

TEST (ProgramNull, HalfLevelDelayedRenderNullsWithItsLagAndGainAndPublishesNoAudio)
{
    const Renders renders;
    ProgramNull worker;
    EXPECT_EQ (worker.getResult(), nullptr);
    worker.setInputs (render (4, renders.a), render (9, renders.b));
    const auto result = waitForResult (worker, 4, 9);

    // B holds A's samples 10 later at half the level, so the lag reads -10 and the gain that
    // matches B to A is 20 log10 2 = +6.02 dB.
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
    // The ids are unchanged, so waiting for them would return at once. The pause instead gives a
    // needless second computation time to publish, and comparing pointers then reveals it even if
    // its values are equal.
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
        // Both renders go in under one hold of the lock, so no other holder of it can find a new A
        // beside an old B.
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

// Renders shorter than the null's window are published as a null that did not run, with its
// reason and no analysis; a render missing its audio is as short as none.
TEST (ProgramNull, TooShortRendersPublishANullThatDidNotRun)
{
    struct Case
    {
        int samplesA, samplesB; // -1: no audio
        const char* told;
    };
    const Case cases[] = {
        { 1, 1, "too short for a null test: 1 sample, at least 1024" },
        { 1000, 1000, "too short for a null test: 1000 samples, at least 1024" },
        { 1023, 48000, "too short for a null test: 1023 samples, at least 1024" },
        { 100, -1, "a null test needs two channels of each render" },
    };
    ProgramNull worker;
    int id = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.told);
        juce::AudioBuffer<float> audioA (2, c.samplesA);
        audioA.clear();
        auto b = std::make_shared<Twin::Result>();
        if (c.samplesB >= 0)
        {
            juce::AudioBuffer<float> audioB (2, c.samplesB);
            audioB.clear();
            // The cast is legal because render() creates the object non-const; its id of 0 is
            // replaced below, before the worker gets it.
            b = std::const_pointer_cast<Twin::Result> (render (0, audioB));
        }
        // One worker serves all cases, so each takes fresh ids (1 and 2, then 3 and 4): with
        // repeated ones the wait could return the previous case's result.
        const auto idA = ++id, idB = ++id;
        b->id = idB;
        worker.setInputs (render (idA, audioA), b);
        const auto result = waitForResult (worker, idA, idB);
        ASSERT_NE (result, nullptr);
        EXPECT_FALSE (result->test.ran);
        EXPECT_FALSE (result->test.aligned);
        EXPECT_EQ (result->test.notRun, c.told);
        EXPECT_TRUE (result->program.freq.empty());
    }
}
} // namespace
