#include "hosting/HostedSlot.h"

#include "TestInstances.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using trelka::plugin::HostedSlot;
using trelka::test::makeBuffer;
using trelka::test::TestFormat;
using trelka::test::TestInstance;

struct SlotFixture : testing::Test
{
    SlotFixture() { formats.addFormat (new TestFormat()); }

    bool load (const juce::String& id, int block = 512, bool prepare = true, const juce::MemoryBlock& state = {})
    {
        error.clear();
        return slot.load (formats, TestFormat::describe (id), state, 48000.0, block, prepare, error);
    }

    TestInstance& instance() { return *dynamic_cast<TestInstance*> (slot.getInstance()); }

    juce::AudioPluginFormatManager formats;
    int changes = 0;
    HostedSlot slot { [this] { ++changes; } };
    juce::String error;
};

TEST_F (SlotFixture, LoadsAndUnloads)
{
    EXPECT_TRUE (slot.getName().isEmpty());
    ASSERT_TRUE (load ("test:0.5:7"));
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (slot.getName(), "Test test:0.5:7"); // the instance's own description
    EXPECT_EQ (slot.getLatency(), 7);
    EXPECT_TRUE (slot.isPrepared());
    EXPECT_EQ (slot.getLayout().channels, 2);

    juce::PluginDescription stored;
    juce::MemoryBlock state;
    ASSERT_TRUE (slot.getStoredState (stored, state));
    EXPECT_EQ (stored.fileOrIdentifier, "test:0.5:7");
    EXPECT_EQ (state.getSize(), sizeof (float));

    slot.unload();
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (slot.getInstance(), nullptr);
    EXPECT_EQ (slot.getLatency(), 0);
    EXPECT_FALSE (slot.getStoredState (stored, state));

    slot.unload(); // nothing left to remove: nobody is told
    EXPECT_EQ (changes, 2);
}

TEST_F (SlotFixture, FailedLoadKeepsWhatWasThere)
{
    ASSERT_TRUE (load ("test:0.5:0"));
    auto* before = slot.getInstance();
    EXPECT_FALSE (load ("test:fail"));
    EXPECT_EQ (error, "could not open test:fail");
    EXPECT_EQ (slot.getInstance(), before);
    EXPECT_TRUE (slot.isPrepared());
    EXPECT_EQ (changes, 1);
}

TEST_F (SlotFixture, SecondLoadReplacesTheFirst)
{
    ASSERT_TRUE (load ("test:0.5:0"));
    changes = 0;
    ASSERT_TRUE (load ("test:0.25:3"));
    EXPECT_EQ (changes, 2); // the unload, then the load
    EXPECT_EQ (slot.getName(), "Test test:0.25:3");
    juce::PluginDescription stored;
    juce::MemoryBlock state;
    ASSERT_TRUE (slot.getStoredState (stored, state));
    EXPECT_EQ (stored.fileOrIdentifier, "test:0.25:3");
}

TEST_F (SlotFixture, StateGoesInBeforePreparationAndComesBackOut)
{
    const float gain = 0.125f;
    juce::MemoryBlock state (&gain, sizeof (gain));
    ASSERT_TRUE (load ("test:1:0", 512, true, state));
    EXPECT_EQ (instance().gain, 0.125f);
    instance().gain = 0.75f;
    const auto saved = slot.saveState();
    ASSERT_EQ (saved.getSize(), sizeof (float));
    EXPECT_EQ (*static_cast<const float*> (saved.getData()), 0.75f);
    juce::PluginDescription stored;
    juce::MemoryBlock storedState;
    ASSERT_TRUE (slot.getStoredState (stored, storedState));
    EXPECT_EQ (storedState, saved);
}

TEST_F (SlotFixture, MissingPluginKeepsItsDescription)
{
    auto desc = TestFormat::describe ("test:gone");
    desc.name = "Gone";
    const juce::MemoryBlock state ("abc", 3);
    slot.setMissing (desc, state, "not installed");
    EXPECT_TRUE (slot.isMissing());
    EXPECT_EQ (slot.getName(), "Gone");
    juce::PluginDescription stored;
    juce::MemoryBlock storedState;
    ASSERT_TRUE (slot.getStoredState (stored, storedState));
    EXPECT_EQ (storedState, state);

    slot.unload(); // a missing slot had something
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (slot.isMissing());
    EXPECT_TRUE (slot.getName().isEmpty());
}

// The instance is prepared for the very block size the slot hands it at most.
TEST_F (SlotFixture, BlocksNeverExceedThePreparedSize)
{
    struct Case
    {
        int block, maxChunk, bufferLength;
        std::vector<int> calls;
    };
    const Case cases[] = {
        { 16, 32, 70, { 32, 32, 6 } },
        { 4096, 4096, 4096, { 4096 } },
        { 100, 100, 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.block);
        ASSERT_TRUE (load ("test:1:0", c.block));
        EXPECT_EQ (slot.getMaxChunk(), c.maxChunk);
        EXPECT_EQ (instance().preparedBlock, c.maxChunk);
        auto buffer = makeBuffer (2, c.bufferLength, [] (int, int i) { return static_cast<float> (i); });
        juce::MidiBuffer midi;
        EXPECT_TRUE (slot.process (buffer, midi));
        EXPECT_EQ (instance().blockSizes, c.calls);
        for (int i = 0; i < c.bufferLength; ++i)
            ASSERT_EQ (buffer.getSample (1, i), static_cast<float> (i));
    }

    slot.prepare (44100.0, 8);
    EXPECT_EQ (instance().preparedBlock, 32);
    EXPECT_EQ (slot.getMaxChunk(), 32);
}

TEST_F (SlotFixture, ProcessRefusesWhenNotReady)
{
    auto buffer = makeBuffer (2, 4, [] (int, int) { return 1.0f; });
    juce::MidiBuffer midi;
    EXPECT_FALSE (slot.process (buffer, midi)); // empty

    ASSERT_TRUE (load ("test:0.5:0", 512, false));
    EXPECT_FALSE (slot.isPrepared());
    EXPECT_FALSE (slot.process (buffer, midi)); // loaded but not prepared
    EXPECT_FALSE (instance().prepared);

    slot.prepare (48000.0, 512);
    {
        // What the audio thread meets while the message thread swaps or prepares.
        const HostedSlot::Held held (slot);
        EXPECT_TRUE (held.left());
        EXPECT_FALSE (slot.process (buffer, midi));
    }
    EXPECT_TRUE (instance().blockSizes.empty());
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);

    EXPECT_TRUE (slot.process (buffer, midi));
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);

    slot.release();
    EXPECT_FALSE (instance().prepared);
    EXPECT_FALSE (slot.process (buffer, midi));
}

// An audio thread stuck inside the plug-in ("test:...:hang") costs the slot that instance and
// nothing more. Whatever the message thread does with the slot returns once it has waited
// leaveTimeoutMs for the audio thread, and not much later (not twice); the instance is set
// aside, never released or deleted; the user is told once, and that no audio plays for as long
// as the thread stays; and when the audio thread comes back, the slot goes on as the operation
// left it.
TEST_F (SlotFixture, AnAudioThreadStuckInThePlugInCostsItsInstanceAndNothingMore)
{
    using Clock = std::chrono::steady_clock;
    struct Case
    {
        const char* operation;
        std::function<void (SlotFixture&)> run;
        bool loadedAfter, missingAfter;
    };
    const Case cases[] = {
        { "unload", [] (SlotFixture& f) { f.slot.unload(); }, false, false },
        { "load another", [] (SlotFixture& f) { ASSERT_TRUE (f.load ("test:0.25:0")); }, true, false },
        // A preparation or release cannot be done on the instance: the slot keeps it as missing.
        { "prepare", [] (SlotFixture& f) { f.slot.prepare (48000.0, 256); }, false, true },
        { "release", [] (SlotFixture& f) { f.slot.release(); }, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        TestInstance::hangRelease.reset();
        ASSERT_TRUE (load ("test:0.5:0:hang"));
        auto& stuck = instance();
        const auto aliveBefore = TestInstance::alive.load();

        std::atomic<bool> processed { false };
        std::thread audio ([this, &processed]
        {
            auto buffer = makeBuffer (2, 64, [] (int, int) { return 1.0f; });
            juce::MidiBuffer midi;
            processed = slot.process (buffer, midi);
        });
        ASSERT_TRUE (TestInstance::hangEntered.wait (trelka::test::generousWaitMs));
        EXPECT_EQ (slot.stuckInAudioThread(), ""); // a block may take its time, up to the time-out

        const auto start = Clock::now();
        c.run (*this);
        const auto took = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        std::cout << c.operation << " with the audio thread stuck in the plug-in took " << took << " ms\n";
        EXPECT_GE (took, HostedSlot::leaveTimeoutMs - 1.0);
        EXPECT_LT (took, 2.0 * HostedSlot::leaveTimeoutMs);

        EXPECT_EQ (slot.getInstance() != nullptr, c.loadedAfter);
        EXPECT_EQ (slot.isMissing(), c.missingAfter);
        EXPECT_TRUE (stuck.prepared); // never released ...
        EXPECT_EQ (TestInstance::alive.load(), aliveBefore + (c.loadedAfter ? 1 : 0)); // ... nor deleted
        EXPECT_EQ (slot.takeNotice(), "Test test:0.5:0:hang hung while playing and was set aside");
        EXPECT_EQ (slot.takeNotice(), "");
        // No audio plays while the thread stays, whatever the slot holds now.
        EXPECT_EQ (slot.stuckInAudioThread(), "Test test:0.5:0:hang");
        juce::PluginDescription stored;
        juce::MemoryBlock state;
        EXPECT_EQ (slot.getStoredState (stored, state), c.loadedAfter || c.missingAfter);
        if (c.missingAfter)
            EXPECT_EQ (stored.fileOrIdentifier, "test:0.5:0:hang"); // the session still names it

        // The plug-in comes back: the block it was in ends on the instance set aside, and the
        // next one meets the slot as the operation left it.
        TestInstance::hangRelease.signal();
        audio.join();
        EXPECT_EQ (slot.stuckInAudioThread(), "");
        EXPECT_TRUE (processed.load());
        EXPECT_EQ (stuck.blockSizes, std::vector<int> { 64 });
        auto buffer = makeBuffer (2, 64, [] (int, int) { return 1.0f; });
        juce::MidiBuffer midi;
        EXPECT_EQ (slot.process (buffer, midi), c.loadedAfter);
        EXPECT_EQ (buffer.getSample (0, 0), c.loadedAfter ? 0.25f : 1.0f);
        EXPECT_TRUE (stuck.blockSizes.size() == 1u); // never offered again
        slot.unload();
    }
}

TEST_F (SlotFixture, LatencyChangeReachesTheSlot)
{
    ASSERT_TRUE (load ("test:1:5"));
    changes = 0;
    instance().setLatencySamples (12); // the instance tells its listeners
    EXPECT_EQ (slot.getLatency(), 12);
    EXPECT_EQ (changes, 1);
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

TEST_F (SlotFixture, EditorWindowOpensAndClosesWithItsButton)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";

    struct Case
    {
        const char* id;
        bool ownEditor;
    };
    for (const auto& c : { Case { "test:1:0:editor", true }, Case { "test:1:0", false } })
    {
        SCOPED_TRACE (c.id);
        ASSERT_TRUE (load (c.id));
        slot.showEditor (true);
        ASSERT_NE (slot.getEditorWindow(), nullptr);
        EXPECT_TRUE (slot.getEditorWindow()->isVisible());
        EXPECT_TRUE (slot.getEditorWindow()->isAlwaysOnTop());
        EXPECT_EQ (slot.getEditorWindow()->getName(), slot.getName());
        auto* content = slot.getEditorWindow()->getContentComponent();
        EXPECT_EQ (dynamic_cast<trelka::test::TestEditor*> (content) != nullptr, c.ownEditor);
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (content) != nullptr, ! c.ownEditor);

        auto* window = slot.getEditorWindow();
        slot.showEditor (true); // already open: the same window
        EXPECT_EQ (slot.getEditorWindow(), window);

        slot.getEditorWindow()->closeButtonPressed();
        EXPECT_NE (slot.getEditorWindow(), nullptr); // not inside its own callback
        EXPECT_TRUE (trelka::test::pumpUntil ([&] { return slot.getEditorWindow() == nullptr; }));
        EXPECT_EQ (instance().getActiveEditor(), nullptr);
    }

    // Closed after its slot is gone: the late call finds nobody.
    auto late = std::make_unique<HostedSlot> (nullptr);
    ASSERT_TRUE (late->load (formats, TestFormat::describe ("test:1:0:editor"), {}, 48000.0, 512, true, error));
    late->showEditor (true);
    late->getEditorWindow()->closeButtonPressed();
    late.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_TRUE (load ("test:1:0"));
    slot.showEditor (true);
    slot.unload(); // the window goes with its plug-in
    EXPECT_EQ (slot.getEditorWindow(), nullptr);
    slot.showEditor (true); // nothing to show
    EXPECT_EQ (slot.getEditorWindow(), nullptr);
}
} // namespace
