#pragma once

#include <vector>

namespace trelka
{
// The instruction sets the engine's vector kernels are compiled for. Every kernel has a portable
// form (SSE2, which every x86-64 processor has) and an AVX2 + FMA form used where the processor
// has both.
enum class SimdLevel
{
    portable,
    avx2
};

// The best level this processor runs; checked once.
SimdLevel fastestSimdLevel();

// Every level this processor runs, portable first: the tests run each kernel at all of them.
std::vector<SimdLevel> availableSimdLevels();
} // namespace trelka
