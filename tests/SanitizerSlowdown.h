#pragma once

namespace trelka::test
{
// How much slower code runs in a sanitizer build, for the few tests whose bound is a speed figure
// of the release build: AddressSanitizer's documented typical slowdown is 2x, ThreadSanitizer's
// 5x to 15x.
#if defined(__SANITIZE_THREAD__)
inline constexpr double sanitizerSlowdown = 15.0;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double sanitizerSlowdown = 2.0;
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif
} // namespace trelka::test
