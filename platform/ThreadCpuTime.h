#pragma once

namespace trelka
{
// Seconds of processor time the calling thread has used so far. Unlike a clock on the wall, it
// does not run while the thread waits for a core, so a loaded machine cannot lengthen what it
// measures by taking the processor away.
double threadCpuSeconds() noexcept;
} // namespace trelka
