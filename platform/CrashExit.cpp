#include "platform/CrashExit.h"

#include <csignal>
#include <exception>
#include <initializer_list>
#include <sys/resource.h>
#include <unistd.h>

namespace trelka
{
namespace
{
// The handler runs here when the thread's own stack is exhausted. SIGSTKSZ is no constant in
// current glibc, so the size is fixed generously.
alignas (16) char alternateStack[64 * 1024];

// Only async-signal-safe calls: the process is in an unknown state.
[[noreturn]] void terminateOnCrash (int)
{
    _exit (crashExitCode);
}

[[noreturn]] void terminateOnEscapedException()
{
    _exit (crashExitCode);
}
} // namespace

void installCrashExit()
{
    const rlimit noCore { 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);

    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof (alternateStack);
    sigaltstack (&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = terminateOnCrash;
    action.sa_flags = SA_ONSTACK;
    sigfillset (&action.sa_mask);

    for (const int signal : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT })
        sigaction (signal, &action, nullptr);

    std::set_terminate (terminateOnEscapedException);
}
} // namespace trelka
