/*
 * Runs a separate crasher program once per case, its arguments choosing how it ends, and compares
 * the code that runToEnd returns. Because the crash happens in a child process, the test runner
 * survives it and can go on to the next case.
 */
#include "platform/RunToEnd.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
int runCrasher (const juce::StringArray& arguments)
{
    return runToEnd (TRELKA_TEST_CRASHER, arguments);
}

TEST (CrashExit, EveryKindOfCrashEndsWithCodeThree)
{
    const juce::StringArray crashes[] = {
        { "null-write" },                            // SIGSEGV
        { "stack-overflow" },                        // SIGSEGV, handled on the alternate stack
        { "divide-by-zero" },                        // SIGFPE
        { "illegal-instruction" },                   // SIGILL
        { "abort" },                                 // SIGABRT
        { "throw" },                                 // escaping exception
        { "raise", juce::String (SIGBUS) },
        { "raise", juce::String (SIGTRAP) },
        { "raise", juce::String (SIGSYS) },
    };

    for (const auto& crash : crashes)
    {
        // The cases share one expectation, so the trace is what tells which crash failed.
        SCOPED_TRACE (crash.joinIntoString (" ").toStdString());
        EXPECT_EQ (runCrasher (crash), 3);
    }
}

TEST (CrashExit, LeavesOrdinaryEndsAloneAndTurnsCoreDumpsOff)
{
    EXPECT_EQ (runCrasher ({ "exit", "0" }), 0);
    EXPECT_EQ (runCrasher ({ "exit", "5" }), 5);
    EXPECT_EQ (runCrasher ({ "core-limit" }), 0);

    // Signals outside the crash set keep their usual meaning.
    EXPECT_EQ (runCrasher ({ "raise", juce::String (SIGTERM) }), 128 + SIGTERM);
}
} // namespace
