#pragma once

namespace trelka
{
// Ends the process with `exitCode` once `milliseconds` have passed, unless it has ended by
// itself before: for a shut-down that may wait for ever on a thread stuck inside a plug-in, once
// everything worth keeping is saved. `why` (a text that lives as long as the process, such as a
// literal) goes to standard error first. Any thread; only the first call sets a deadline.
void exitAfter (int milliseconds, int exitCode, const char* why);
} // namespace trelka
