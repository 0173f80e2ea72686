#pragma once

namespace trelka
{
/** The exit code of a process that crashed, aborted or let an exception escape. */
inline constexpr int crashExitCode = 3;

/** Makes every crash of this process end it quietly with crashExitCode: no core dump, and
    handlers on an alternate stack (so a stack overflow is caught too) for the fault signals and
    SIGABRT, plus a terminate handler for escaping exceptions. Meant for a short-lived helper
    program whose caller reads the outcome from the exit code. Call it first thing in main. */
void installCrashExit();
} // namespace trelka
