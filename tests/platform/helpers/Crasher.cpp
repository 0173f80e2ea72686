// A program that installs the crash exit and then fails in the way its argument names.
// "exit N" ends normally with N, and "core-limit" ends with 0 only when core dumps are off.

#include "platform/CrashExit.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{
int recurseForever (int depth)
{
    volatile char frame[4096];
    frame[0] = (char) depth;
    // Using the result after the call keeps it from becoming a loop.
    return recurseForever (depth + 1) + frame[0];
}

// The faults are the point: the undefined-behaviour checks of a sanitizer build would end the
// process their own way before the fault does.
__attribute__ ((no_sanitize ("null"), noinline)) void writeToNull()
{
    // Volatile at both ends, or the compiler drops the store as one nobody reads.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

__attribute__ ((no_sanitize ("integer-divide-by-zero"), noinline)) void divideByZero()
{
    // Neither operand known, or the compiler replaces the division by comparisons.
    volatile int numerator = 7, zero = 0;
    volatile int quotient = numerator / zero;
    (void) quotient;
}
} // namespace

int main (int argc, char* argv[])
{
    trelka::installCrashExit();

    if (argc < 2)
        return 100;

    const std::string mode = argv[1];

    if (mode == "exit" && argc > 2)
        return std::atoi (argv[2]);

    if (mode == "core-limit")
    {
        rlimit limit {};
        getrlimit (RLIMIT_CORE, &limit);
        return limit.rlim_cur == 0 && limit.rlim_max == 0 ? 0 : 1;
    }

    if (mode == "null-write")
        writeToNull();
    else if (mode == "divide-by-zero")
        divideByZero();
    else if (mode == "illegal-instruction")
    {
        __builtin_trap();
    }
    else if (mode == "stack-overflow")
    {
        return recurseForever (0);
    }
    else if (mode == "abort")
    {
        std::abort();
    }
    else if (mode == "throw")
    {
        throw std::runtime_error ("nobody catches this");
    }
    else if (mode == "raise" && argc > 2)
    {
        std::raise (std::atoi (argv[2]));
    }

    return 101;
}
