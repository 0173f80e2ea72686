/*
 * Reads the calling thread's own processor clock as seconds in a double.
 */
#include "platform/ThreadCpuTime.h"

#include <ctime>

namespace trelka
{
double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}
} // namespace trelka
