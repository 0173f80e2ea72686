#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <optional>

namespace trelka
{
/** A child process that cannot hold on to anything of ours and that we can always take down.

    juce::ChildProcess lets a child inherit every open descriptor, reports a death by signal as
    exit code 0 and never reaps a killed child. Here the child gets /dev/null for its standard
    streams and no other descriptor, runs in a process group of its own (so a kill also reaches
    whatever it started), and is always reaped: killed and waited for at the latest when this
    object goes away.
*/
class SpawnedProcess
{
public:
    SpawnedProcess() = default;
    ~SpawnedProcess();

    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;

    /** Runs the program named by the first argument (a full path, no search) with all the arguments
        as its argument vector. False when it could not be started (missing, not executable, not a
        program), or when this object already ran a process. */
    bool start (const juce::StringArray& arguments);

    /** Waits at most timeoutMs for the process to end. True once it has ended and been reaped. */
    bool waitForEnd (int timeoutMs);

    /** Ends the process and its whole group at once and reaps it. Does nothing once it has ended. */
    void kill();

    bool hasEnded() const noexcept { return exitCode.has_value(); }

    /** The process's exit status, or 128 + the signal for a process ended by a signal;
        -1 while it runs, when it never started, or when its status was lost. */
    int getExitCode() const noexcept { return exitCode.value_or (-1); }

    /** The process id while it runs; -1 before start and after it has been reaped. */
    pid_t getProcessId() const noexcept { return hasEnded() ? -1 : processId; }

private:
    bool reap (bool block);

    pid_t processId = -1;
    std::optional<int> exitCode;
};
} // namespace trelka
