#include "platform/ThreadContract.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
void messageThreadOnly()
{
    TRELKA_ASSERT_MESSAGE_THREAD;
}

// The test program enforces the contracts, and its test thread is the message thread.
TEST (ThreadContract, HoldsOnTheMessageThreadAndEndsTheProgramFromAnyOther)
{
    messageThreadOnly();

    // The death test starts the program afresh, so that no thread of this one is copied.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (std::thread (messageThreadOnly).join(), "ThreadContractTest.cpp:11: called off the message thread");
}
} // namespace
