#include "jobs/RestoreCheck.h"

#include "hosting/BusLayoutChoice.h"
#include "tests/InProcessPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using trelka::plugin::RestoreCheck;

constexpr double rate = 48000.0;
constexpr int block = 512;

// A gain without parameters: it plays at 1 until a state gives it another, so a state saved at
// 0.5 changes what it plays when restored (6.0 dB quieter).
class StateGain final : public trelka::test::InProcessInstance
{
public:
    StateGain()
        : InProcessInstance (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void fillInPluginDescription (juce::PluginDescription& description) const override { description.name = "StateGain"; }
    const juce::String getName() const override { return "StateGain"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain (gain); }
    using juce::AudioPluginInstance::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock& destination) override { destination.replaceAll (&gain, sizeof (gain)); }
    void setStateInformation (const void* data, int size) override
    {
        if (size == static_cast<int> (sizeof (gain)))
            std::memcpy (&gain, data, sizeof (gain));
    }

    float gain = 1.0f;
};

struct Never final : trelka::JobControl
{
    bool isCancelled() const override { return false; }
};

// Cancels the job as soon as the copy has the state: before it plays again.
struct OnceGiven final : trelka::JobControl
{
    const bool* given = nullptr;
    bool isCancelled() const override { return *given; }
};

trelka::plugin::SlotSettings savedAtHalf()
{
    const float half = 0.5f;
    trelka::plugin::SlotSettings settings;
    settings.state.replaceAll (&half, sizeof (half));
    return settings;
}

// A job cancelled after it gave the copy the state but before the copy played again keeps what it
// heard before: the rest of the check, on the same copy without giving the state again, reaches
// the verdict a check that ran through reaches.
TEST (RestoreCheck, ACheckCancelledAfterTheStateWasGivenIsFinishedOnTheSameCopy)
{
    const auto settings = savedAtHalf();

    StateGain whole;
    const auto wholeLayout = trelka::chooseBusLayout (whole, 2);
    whole.prepareToPlay (rate, block);
    bool given = false;
    const auto ranThrough = trelka::plugin::checkRestore (whole, wholeLayout, rate, block, settings, Never {}, nullptr, given);
    EXPECT_TRUE (given);
    ASSERT_EQ (ranThrough.verdict, RestoreCheck::Verdict::doesNot);
    EXPECT_EQ (ranThrough.difference, "plays 6.0 dB quieter");

    StateGain copy;
    const auto layout = trelka::chooseBusLayout (copy, 2);
    copy.prepareToPlay (rate, block);
    std::optional<trelka::plugin::RestoreHeardBefore> heard;
    OnceGiven cancelling;
    cancelling.given = &given;
    EXPECT_THROW (trelka::plugin::checkRestore (copy, layout, rate, block, settings, cancelling, nullptr, given, &heard),
                  trelka::Cancelled);
    EXPECT_TRUE (given);
    EXPECT_FLOAT_EQ (copy.gain, 0.5f); // the state is in the copy
    ASSERT_TRUE (heard.has_value());
    EXPECT_TRUE (heard->steady);

    const auto finished = trelka::plugin::finishRestoreCheck (copy, layout, rate, block, *heard, Never {}, nullptr);
    EXPECT_EQ (finished.verdict, ranThrough.verdict);
    EXPECT_EQ (finished.difference, ranThrough.difference);
}
} // namespace
