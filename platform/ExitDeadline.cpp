#include "platform/ExitDeadline.h"

#include <atomic>
#include <chrono>
#include <cstring>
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
    // a normal end of the process simply takes it along. _exit runs no destructor and takes no
    // lock that the stuck thread may hold.
    std::thread ([milliseconds, exitCode, why]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
        [[maybe_unused]] const auto written = write (STDERR_FILENO, why, std::strlen (why));
        _exit (exitCode);
    }).detach();
}
} // namespace trelka
