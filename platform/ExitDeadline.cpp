#include "platform/ExitDeadline.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace trelka
{
void exitAfter (int milliseconds, int exitCode, const char* why)
{
    static std::atomic<bool> armed { false };
    if (armed.exchange (true))
        return;

    // Its own thread, never joined: it holds no lock and touches nothing but its own copies, so
    // a normal end of the process simply takes it along. The end is the system call itself, which
    // runs no destructor and takes no lock that the stuck thread may hold; not _exit, which a
    // sanitizer wraps with exit work of its own (ThreadSanitizer's waits a second, then takes its
    // own locks).
    std::thread ([milliseconds, exitCode, why]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
        [[maybe_unused]] const auto written = write (STDERR_FILENO, why, std::strlen (why));
        syscall (SYS_exit_group, exitCode);
    }).detach();
}
} // namespace trelka
