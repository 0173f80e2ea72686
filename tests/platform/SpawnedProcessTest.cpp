/*
 * Starts a real helper program through trelka::SpawnedProcess and checks what is left of it
 * afterwards. The helper's first argument picks how it behaves: end with a status, die by a
 * signal, hang, or write down its descriptors and ids. What the object reports is then held
 * against what the system shows through /proc, waitpid and a signal 0 probe. Process ids are read
 * while the process runs, because the object gives -1 after the end.
 */
#include "platform/SpawnedProcess.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const juce::File child { TRELKA_TEST_CHILD };
// Polls every 5 ms for a minute: the child may wait long for a core on a busy machine.
constexpr int generousTries = 12000;

// Signal 0 delivers nothing and just checks the id. ESRCH means that no process holds it, whereas
// EPERM would mean that one does but is not ours to signal.
bool isGone (pid_t pid)
{
    return ::kill (pid, 0) == -1 && errno == ESRCH;
}

// A process that was killed but whose parent is not us may stay a zombie for a while under its
// new parent; dead is dead for this purpose.
bool isDeadOrZombie (pid_t pid)
{
    // The state letter follows the command name, which stands in parentheses and may contain ")"
    // itself. Cutting after the last one turns "4711 (a) b) Z 1" into "Z 1". An empty text means
    // the entry in /proc is gone.
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
}

TEST (SpawnedProcess, ReportsExitStatusAndDeathBySignal)
{
    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };

    const Case cases[] = {
        { { "exit", "0" }, 0 },
        { { "exit", "7" }, 7 },
        { { "exit", "255" }, 255 },
        { { "signal", juce::String (SIGKILL) }, 128 + 9 },
        { { "signal", juce::String (SIGTERM) }, 128 + 15 },
        { { "signal", juce::String (SIGSEGV) }, 128 + 11 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" ").toStdString());
        trelka::SpawnedProcess process;
        auto arguments = c.arguments;
        // The path becomes argv[0], so that the helper finds its mode in argv[1].
        arguments.insert (0, child.getFullPathName());
        ASSERT_TRUE (process.start (arguments));
        ASSERT_TRUE (process.waitForEnd (5000));
        EXPECT_TRUE (process.hasEnded());
        EXPECT_EQ (process.getExitCode(), c.exitCode);
        // Once reaped, the id may be given to a stranger, so the object must no longer hand it
        // out.
        EXPECT_EQ (process.getProcessId(), -1);
    }
}

// Covers a missing path, a program without the execute bit, an executable text that is neither a
// binary nor a "#!" script, and a folder. The closing waitpid gives -1 when this process has no
// child at all; a child left behind by a failed start would give 0 or its id.
TEST (SpawnedProcess, DoesNotStartWhatIsNoProgram)
{
    const trelka::test::ScratchFolder scratch;
    const auto notAProgram = scratch / "not-a-program";
    ASSERT_TRUE (notAProgram.replaceWithText ("no program\n"));
    const auto notExecutable = scratch / "not-executable";
    ASSERT_TRUE (child.copyFileTo (notExecutable));
    ASSERT_EQ (chmod (notExecutable.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (chmod (notAProgram.getFullPathName().toRawUTF8(), 0755), 0);

    const juce::String paths[] = {
        "/nonexistent/trelka-test-program",
        notExecutable.getFullPathName(),
        notAProgram.getFullPathName(),
        scratch.get().getFullPathName(),
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.toStdString());
        trelka::SpawnedProcess process;
        EXPECT_FALSE (process.start ({ path }));
        EXPECT_FALSE (process.hasEnded());
        EXPECT_FALSE (process.waitForEnd (10));
        EXPECT_EQ (process.getExitCode(), -1);
    }

    // Nothing was left for us to reap.
    EXPECT_EQ (waitpid (-1, nullptr, WNOHANG), -1);
}

TEST (SpawnedProcess, KillEndsAHangingProcessAndReapsIt)
{
    trelka::SpawnedProcess process;
    ASSERT_TRUE (process.start ({ child.getFullPathName(), "hang" }));
    const auto pid = process.getProcessId();
    ASSERT_GT (pid, 0);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (process.waitForEnd (200));
    // The wait must use up its whole timeout before it gives up, not return early.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - before, 200.0);
    EXPECT_FALSE (process.hasEnded());

    process.kill();
    EXPECT_TRUE (process.hasEnded());
    EXPECT_EQ (process.getExitCode(), 128 + SIGKILL);
    EXPECT_TRUE (isGone (pid)); // no zombie either: a zombie still answers kill (pid, 0)
    // Waiting for a process that has already ended succeeds even with no time to wait.
    EXPECT_TRUE (process.waitForEnd (0));
}

// The helper forks without changing group, so a signal sent to the helper's id alone would leave
// the grandchild running.
TEST (SpawnedProcess, KillReachesWhatTheProcessStarted)
{
    const trelka::test::ScratchFolder scratch;
    const auto idFile = scratch / "grandchild-id";
    trelka::SpawnedProcess process;
    ASSERT_TRUE (process.start ({ child.getFullPathName(), "hang-family", idFile.getFullPathName() }));

    int grandchild = 0;
    // The file may not exist yet, or be open but still empty. Both read as 0, which keeps the loop
    // going.
    for (int i = 0; i < generousTries && grandchild <= 0; ++i)
    {
        juce::Thread::sleep (5);
        grandchild = idFile.loadFileAsString().getIntValue();
    }
    ASSERT_GT (grandchild, 0);
    // Shows that the grandchild was alive before the kill; otherwise one that died by itself would
    // pass the test.
    ASSERT_FALSE (isDeadOrZombie (grandchild));

    process.kill();

    bool dead = false;
    for (int i = 0; i < generousTries && ! dead; ++i, juce::Thread::sleep (5))
        dead = isDeadOrZombie (grandchild);
    EXPECT_TRUE (dead);
}

TEST (SpawnedProcess, ChildGetsNullStreamsNoOtherDescriptorAndItsOwnGroup)
{
    // Descriptors this process holds open without close-on-exec would leak into a plain fork.
    const int leaky = open ("/dev/zero", O_RDONLY);
    int pipeEnds[2] {};
    ASSERT_GE (leaky, 0);
    ASSERT_EQ (pipe (pipeEnds), 0);

    const trelka::test::ScratchFolder scratch;
    const auto report = scratch / "report";
    trelka::SpawnedProcess process;
    ASSERT_TRUE (process.start ({ child.getFullPathName(), "describe", report.getFullPathName() }));
    const auto pid = process.getProcessId();
    ASSERT_TRUE (process.waitForEnd (5000));
    EXPECT_EQ (process.getExitCode(), 0);

    close (leaky);
    close (pipeEnds[0]);
    close (pipeEnds[1]);

    juce::StringArray lines;
    lines.addLines (report.loadFileAsString().trim());
    // A leaked descriptor would add a further "fd" line. The group id equals the child's own id,
    // while the session is still that of the test program.
    const juce::StringArray expected {
        "fd 0 /dev/null", "fd 1 /dev/null", "fd 2 /dev/null",
        "pid " + juce::String (pid), "pgid " + juce::String (pid), "sid " + juce::String (getsid (0)),
    };
    EXPECT_EQ (lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST (SpawnedProcess, GoingAwayKillsAndReapsARunningProcess)
{
    pid_t pid = -1;
    {
        trelka::SpawnedProcess process;
        ASSERT_TRUE (process.start ({ child.getFullPathName(), "hang" }));
        pid = process.getProcessId();
    }
    // Checked at once, without polling: the destructor has to wait for the killed process, or its
    // zombie would still hold the id.
    EXPECT_TRUE (isGone (pid));
}
} // namespace
