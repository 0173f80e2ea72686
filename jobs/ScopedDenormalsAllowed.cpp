#include "jobs/ScopedDenormalsAllowed.h"

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace trelka::plugin
{
#if defined(__SSE__) || defined(__x86_64__)
namespace
{
constexpr unsigned int flushToZero = 0x8000;       // MXCSR FTZ
constexpr unsigned int denormalsAreZero = 0x0040;  // MXCSR DAZ
} // namespace

ScopedDenormalsAllowed::ScopedDenormalsAllowed() noexcept
    : previous (_mm_getcsr())
{
    _mm_setcsr (previous & ~(flushToZero | denormalsAreZero));
}

ScopedDenormalsAllowed::~ScopedDenormalsAllowed() noexcept
{
    _mm_setcsr (previous);
}
#else
// Only the x86 machines the bench is built for have been checked; elsewhere the mode is left alone.
ScopedDenormalsAllowed::ScopedDenormalsAllowed() noexcept = default;
ScopedDenormalsAllowed::~ScopedDenormalsAllowed() noexcept = default;
#endif
} // namespace trelka::plugin
