// The program started with a bench saved by an earlier session: the slot comes up loaded and
// is saved again when the program quits.

#include "tests/e2e/ProgramHarness.h"

namespace
{
using namespace trelka::e2e;

TEST_F (WholeProgram, ComesUpWithItsSavedSlotAndWritesItBackOnQuitting)
{
    ASSERT_NO_FATAL_FAILURE (start (benchWithReference ("gain:-6")));

    // Listening to A: the sine comes back 6 dB down (20·log10 of the gain's 10^(-6/20)).
    EXPECT_NEAR (measureGainDb (loopback, inputs, outputs), -6.0, 0.05);

    ASSERT_TRUE (closesCleanly (*program, home));

    const auto xml = savedProcessorState (settingsFile);
    ASSERT_NE (xml, nullptr);
    const auto* slot = xml->getChildByName ("SLOT");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getIntAttribute ("index", -1), 0);
    ASSERT_NE (slot->getChildByName ("PLUGIN"), nullptr);
    EXPECT_EQ (slot->getChildByName ("PLUGIN")->getStringAttribute ("file"), "builtin:gain:-6");
    EXPECT_TRUE (slot->getChildByName ("STATE")->getAllSubText().isNotEmpty());
}
} // namespace
