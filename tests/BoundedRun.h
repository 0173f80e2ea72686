#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace trelka::test
{
// A sanitizer's allocator keeps freed memory in quarantine and maps its shadow as it goes, so
// under one the limit would measure the sanitizer; there the work only runs and is timed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool addressSpaceLimitHolds = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool addressSpaceLimitHolds = false;
#else
constexpr bool addressSpaceLimitHolds = true;
#endif
#else
constexpr bool addressSpaceLimitHolds = true;
#endif

// Runs `work` on the calling thread with the process's address space limited to what it uses now
// plus `extraBytes`, and returns the seconds it took. Whatever the work allocates beyond that,
// through operator new, malloc or mmap, fails there. The limit holds for every thread of the
// process while the work runs, so the work must not start threads of its own.
template <typename Work>
double secondsWithinMemory (long long extraBytes, Work&& work)
{
    if constexpr (! addressSpaceLimitHolds)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    std::ifstream statm ("/proc/self/statm");
    long long pages = 0;
    statm >> pages;
    const auto inUse = pages * sysconf (_SC_PAGESIZE);

    rlimit previous {};
    if (getrlimit (RLIMIT_AS, &previous) != 0)
        throw std::runtime_error ("cannot read the address-space limit");
    rlimit limited = previous;
    limited.rlim_cur = static_cast<rlim_t> (inUse + extraBytes);
    if (limited.rlim_cur > previous.rlim_max)
        limited.rlim_cur = previous.rlim_max;
    if (setrlimit (RLIMIT_AS, &limited) != 0)
        throw std::runtime_error ("cannot limit the address space");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    try
    {
        work();
    }
    catch (...)
    {
        setrlimit (RLIMIT_AS, &previous);
        throw;
    }
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    setrlimit (RLIMIT_AS, &previous);
    return seconds;
}

// The bound every regression test on a hostile file holds to.
constexpr long long hostileInputMemory = 100LL * 1024 * 1024;
} // namespace trelka::test
