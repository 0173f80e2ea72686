/*
 * Drives each built-in fault reference with short signals and pins down the exact misbehaviour it
 * produces, so that whatever relies on these processors can count on a known defect. Most tests
 * build a processor from its spec, render a signal through it and compare samples; others look at
 * the reported latency, the bypass parameter or the saved state. Several keep one instance across
 * renders, because the point is what changes after a parameter, a mode or a reset. The last test
 * covers kinds that are not recognised and must behave as clean gains.
 */
#include "ReferenceTestSupport.h"

namespace
{
using namespace trelka::test;

TEST (FaultReference, BlockAddsAStepAtEveryBlockStart)
{
    // 640 samples are ten blocks of 64, but six blocks of 100 and a rest of 40, so the short last
    // block, starting at sample 600, must get its step too.
    const auto input = whiteNoise (640);
    for (int blockSize : { 64, 100 })
    {
        const auto output = render (*makeReference ("fault:block"), input, blockSize);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], i % static_cast<size_t> (blockSize) == 0 ? input[i] + 0.01f : input[i]) << blockSize << " " << i;
    }

    // A block of no samples has no first sample to add to.
    auto fault = makeReference ("fault:block");
    float left = 5.0f, right = 5.0f;
    float* channels[] = { &left, &right };
    // The buffer has zero samples but points at real floats, so a write to the first sample
    // regardless of the length would show up in left or right.
    juce::AudioBuffer<float> empty (channels, 2, 0);
    juce::MidiBuffer midi;
    fault->processBlock (empty, midi);
    EXPECT_EQ (left, 5.0f);
    EXPECT_EQ (right, 5.0f);
}

TEST (FaultReference, DenormalSmootherIgnoresTheGainAndDecaysIntoDenormals)
{
    auto fault = makeReference ("fault:denormal");
    findParameter (*fault, "gain")->setValue (0.0f); // −24 dB, which this fault does not apply

    // A step of 1 for 5000 samples reaches 1 − 0.999^5000 (0.99328); then silence decays by
    // 0.999 a sample and passes below the smallest normal float after about 80 000 samples.
    std::vector<float> input (5000, 1.0f);
    // Keeps the 5000 ones and appends 100 000 zeros, long enough for the decay to get into the
    // subnormal range.
    input.resize (105000, 0.0f);
    const auto output = render (*fault, input);
    EXPECT_NEAR (output[4999], 1.0 - std::pow (0.999, 5000.0), 1e-4);
    const auto denormal = std::any_of (output.begin() + 5000, output.end(),
                                       [] (float y) { return std::fpclassify (y) == FP_SUBNORMAL; });
    // This fails if the tail is flushed to zero on the way, since subnormal values must actually
    // come out.
    EXPECT_TRUE (denormal);
}

TEST (FaultReference, BypassJumpsTheLevelInsteadOfFading)
{
    auto fault = makeReference ("fault:bypass");
    auto* bypass = fault->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, findParameter (*fault, "bypass"));
    findParameter (*fault, "gain")->setValue (0.0f); // not applied by this fault either

    const std::vector<float> input { 0.5f, -0.25f, 1.0f };
    // The output is half the input, although the gain parameter is at its minimum.
    EXPECT_EQ (render (*fault, input), (std::vector<float> { 0.25f, -0.125f, 0.5f }));
    bypass->setValue (1.0f);
    // The same instance now passes its input unchanged from the very first sample; any fade would
    // leave the opening samples between half and full level.
    EXPECT_EQ (render (*fault, input), input);

    // A bypass parameter belongs to this fault alone among the specs tried here; the others must
    // report none.
    for (const char* spec : { "fault:block", "fault:latency", "fault:", "gain:0" })
        EXPECT_EQ (makeReference (spec)->getBypassParameter(), nullptr) << spec;
}

TEST (FaultReference, RandomAddsSmallNoiseThatDiffersFromRunToRun)
{
    // With silence going in, the output is the added noise alone.
    const std::vector<float> silence (4096, 0.0f);
    const auto first = render (*makeReference ("fault:random"), silence);
    const auto second = render (*makeReference ("fault:random"), silence);
    EXPECT_NE (first, second);
    for (auto y : first)
        ASSERT_LE (std::abs (y), 0.0005f);
    // The lower bound on the peak shows that the noise nearly fills its range of ±0.0005; without
    // it, an almost silent output could pass.
    EXPECT_GT (*std::max_element (first.begin(), first.end()), 0.0004f);
}

TEST (FaultReference, OfflineHalvesTheOutputWhenNotRealtime)
{
    auto fault = makeReference ("fault:offline");
    const std::vector<float> input { 0.5f, -1.0f };
    // A JUCE processor starts out in realtime mode, so the first render is the unaltered case.
    EXPECT_EQ (render (*fault, input), input);
    fault->setNonRealtime (true);
    EXPECT_EQ (render (*fault, input), (std::vector<float> { 0.25f, -0.5f }));
}

TEST (FaultReference, NanNeverLeavesTheFeedbackUntilReset)
{
    auto fault = makeReference ("fault:nan");
    // Unity at DC: a constant settles at itself, 0.25·(1 − 0.5^n) after n samples.
    const auto settled = render (*fault, std::vector<float> (64, 0.25f));
    // Each output is half the input plus half the previous output: 0.125, then 0.1875, then
    // 0.21875, and so on towards 0.25.
    EXPECT_FLOAT_EQ (settled[0], 0.125f);
    EXPECT_FLOAT_EQ (settled.back(), 0.25f);

    // Only the first input is NaN. The later samples are finite, yet they come out as NaN because
    // the previous output is fed back into each new one.
    const auto poisoned = render (*fault, { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.5f, 0.0f });
    EXPECT_TRUE (std::all_of (poisoned.begin(), poisoned.end(), [] (float y) { return std::isnan (y); }));

    fault->reset();
    // From a cleared memory, 0.5 gives 0.5 · 0.5 + 0 = 0.25, so nothing of the NaN is left.
    EXPECT_EQ (render (*fault, { 0.5f })[0], 0.25f);
}

TEST (FaultReference, LatencyIsReportedButTheAudioIsNotDelayed)
{
    auto fault = makeReference ("fault:latency");
    EXPECT_EQ (fault->getLatencySamples(), 100);
    const auto input = whiteNoise (300);
    // Sample for sample equal with no shift, so a host that compensates for the reported 100
    // samples would misalign this signal.
    EXPECT_EQ (render (*fault, input), input);

    // The gain applies to every fault that keeps the signal path.
    findParameter (*fault, "gain")->setValue (18.0f / 36.0f); // −6 dB on −24 to 12
    const auto quieter = render (*fault, { 0.5f });
    EXPECT_NEAR (decibels (quieter[0] / 0.5), -6.0, 1e-5);
}

TEST (FaultReference, StateFaultSavesNothing)
{
    juce::MemoryBlock state;
    makeReference ("fault:state")->getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
    makeReference ("fault:block")->getStateInformation (state);
    // The same block is still empty from the call above, so its size now can only come from the
    // second processor.
    EXPECT_GT (state.getSize(), 0u);
}

TEST (FaultReference, UnknownFaultKindsArePlainGains)
{
    // Kinds are compared exactly: neither case nor spaces are forgiven.
    const auto input = whiteNoise (256);
    for (const char* spec : { "fault:", "fault:Nan", "fault: nan", "fault:glitch" })
    {
        auto fault = makeReference (spec);
        // Dropping the six characters of "fault:" leaves the kind as typed, so the name keeps its
        // case and spaces, and ends in a space when the kind is empty.
        EXPECT_EQ (fault->getName(), juce::String ("Reference Fault ") + juce::String (spec).substring (6));
        EXPECT_EQ (fault->getLatencySamples(), 0);
        EXPECT_EQ (render (*fault, input, 64), input) << spec;

        const auto afterNan = render (*fault, { std::numeric_limits<float>::quiet_NaN(), 0.5f });
        // The sample after the NaN is clean, which shows there is no feedback here, unlike in the
        // real nan fault.
        EXPECT_EQ (afterNan[1], 0.5f) << spec;
    }
}
} // namespace
