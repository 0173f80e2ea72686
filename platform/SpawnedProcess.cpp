#include "platform/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace trelka
{
namespace
{
int exitCodeOf (int status)
{
    if (WIFSIGNALED (status))
        return 128 + WTERMSIG (status);

    return WEXITSTATUS (status);
}

// Owns the posix_spawn set-up records for one call, so every early return releases them.
struct SpawnSetup
{
    SpawnSetup()
    {
        posix_spawn_file_actions_init (&actions);
        posix_spawnattr_init (&attributes);
    }

    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }

    bool prepare()
    {
        // The child must not hold our pipes, sockets or files open, nor write into our console.
        if (posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0
            || posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0
            || posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0
            || posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) != 0)
            return false;

        // Its own process group, so that a kill reaches whatever it starts, and a clean signal
        // state: nothing blocked and every handler at its default, whatever this process changed.
        sigset_t noSignals, allSignals;
        sigemptyset (&noSignals);
        sigfillset (&allSignals);

        return posix_spawnattr_setpgroup (&attributes, 0) == 0
            && posix_spawnattr_setsigmask (&attributes, &noSignals) == 0
            && posix_spawnattr_setsigdefault (&attributes, &allSignals) == 0
            && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                                          | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
} // namespace

SpawnedProcess::~SpawnedProcess()
{
    kill();
}

bool SpawnedProcess::start (const juce::StringArray& arguments)
{
    if (processId > 0 || arguments.isEmpty())
        return false;

    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    SpawnSetup setup;
    if (! setup.prepare())
        return false;

    // glibc reports a failed exec (missing file, no permission, not a program) as the result here.
    pid_t child = -1;
    if (posix_spawn (&child, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return false;

    processId = child;
    return true;
}

bool SpawnedProcess::reap (bool block)
{
    if (processId <= 0 || hasEnded())
        return hasEnded();

    int status = 0;
    for (;;)
    {
        const auto result = waitpid (processId, &status, block ? 0 : WNOHANG);

        if (result == processId)
        {
            exitCode = exitCodeOf (status);
            return true;
        }

        if (result == 0)
            return false;

        if (errno != EINTR)
        {
            // Someone else reaped it (SIGCHLD set to be ignored): it has ended, its status is lost.
            exitCode = -1;
            return true;
        }
    }
}

bool SpawnedProcess::waitForEnd (int timeoutMs)
{
    if (processId <= 0)
        return false;

    // A short polling step keeps the reaction time far below the callers' own 50 ms step.
    constexpr int stepMs = 2;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! reap (false))
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;

        juce::Thread::sleep (stepMs);
    }

    return true;
}

void SpawnedProcess::kill()
{
    if (processId <= 0 || hasEnded())
        return;

    // Until it is reaped the child's id is still ours, so its group id names no one else.
    ::kill (-processId, SIGKILL);
    reap (true);
}
} // namespace trelka
