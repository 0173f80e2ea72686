#include "platform/SpawnedProcess.h"

#include "platform/SpawnSetup.h"

#include <cerrno>
#include <csignal>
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
    if (! setup.prepare (SpawnSetup::Detach::ownGroup))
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
