/*
 * Asks the processor once, in a static local's initialiser, and builds the list of levels from
 * that answer.
 */
#include "engine/SimdLevel.h"

namespace trelka
{
SimdLevel fastestSimdLevel()
{
    static const auto level = []
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        // Both are needed, since the wider kernels are compiled for the two together.
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return SimdLevel::avx2;
#endif
        return SimdLevel::portable;
    }();
    return level;
}

std::vector<SimdLevel> availableSimdLevels()
{
    std::vector<SimdLevel> levels { SimdLevel::portable };
    if (fastestSimdLevel() == SimdLevel::avx2)
        levels.push_back (SimdLevel::avx2);
    return levels;
}
} // namespace trelka
