// The tests that count or refuse allocations with the test program's own operator new
// (TestAllocator.cpp). Sanitizer builds leave both files out: a sanitizer needs its own operator
// new to see mismatched new and delete, and cannot refuse an allocation without ending the process.

#include "ProgramNullRenders.h"
#include "jobs/LiveAnalyser.h"
#include "jobs/TestAllocator.h"

#include <gtest/gtest.h>

namespace
{
using trelka::plugin::LiveAnalyser;
using namespace trelka::test::program_null;

TEST (LiveAnalyserAudioThread, PushAllocatesNothingWhetherActiveOrNotOrFull)
{
    LiveAnalyser analyser;
    juce::AudioBuffer<float> signal (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (signal.getWritePointer (c), 0.5f, 512);
    const juce::AudioBuffer<float> mono (const_cast<float* const*> (signal.getArrayOfReadPointers()), 1, 0, 512);

    trelka::test::startCountingAllocations();
    analyser.push (signal, signal, 0, rate);
    analyser.active = true;
    for (int i = 0; i < 400; ++i) // more than the FIFO, and more latency changes than its queue, holds
        analyser.push (i % 2 == 0 ? signal : mono, signal, i % 3, rate);
    EXPECT_EQ (trelka::test::stopCountingAllocations(), 0);

    // The counter itself sees allocations.
    trelka::test::startCountingAllocations();
    auto check = std::make_unique<int> (1);
    EXPECT_EQ (trelka::test::stopCountingAllocations(), 1);
}

TEST (ProgramNull, AJobThatRunsOutOfMemoryPublishesNothingAndTheWorkerGoesOn)
{
    const Renders renders;
    ProgramNull worker;

    // The null test's correlation needs far more than this.
    trelka::test::refuseAllocationsAbove (1 << 20);
    const auto refusedBefore = trelka::test::refusedAllocations();
    worker.setInputs (render (1, renders.a), render (1, renders.b));
    for (int tries = 0; tries < 6000 && trelka::test::refusedAllocations() == refusedBefore; ++tries)
        juce::Thread::sleep (5);
    trelka::test::allowAllAllocations();
    ASSERT_GT (trelka::test::refusedAllocations(), refusedBefore) << "the job never ran";
    EXPECT_EQ (worker.getResult(), nullptr);

    // The failed pair is not tried again (the thread looks every 500 ms); the next one is nulled.
    juce::Thread::sleep (1200);
    EXPECT_EQ (worker.getResult(), nullptr);
    worker.setInputs (render (1, renders.a), render (2, renders.b));
    EXPECT_EQ (waitForResult (worker, 1, 2)->test.lag, -delay);
}
} // namespace
