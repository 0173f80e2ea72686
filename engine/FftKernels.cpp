#include "engine/FftKernels.h"

#include "engine/WorkSpace.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
    #define TRELKA_HAS_AVX2_KERNELS 1
#else
    #define TRELKA_HAS_AVX2_KERNELS 0
#endif

namespace trelka::detail
{
namespace
{
// Complex values as two rows, real parts and imaginary parts.
struct Buffer
{
    double* re = nullptr;
    double* im = nullptr;
};

// The buffer of a and b that the last pass of runPasses does not read, free for its output.
Buffer spareBuffer (const FftPasses& passes, Buffer a, Buffer b)
{
    const auto count = passes.passCount();
    if (count < 2)
        return a;
    return (count - 2) % 2 == 0 ? b : a;
}

// Work space of a split transform.
struct SplitWork
{
    Buffer grid;     // all points, after the column transforms
    Buffer batch[3]; // one batch of columns and its two pass buffers
    Buffer rowBlock; // eight transformed rows
    Buffer row[2];   // a row's pass buffers
};

constexpr size_t rowBlockSize = 8;
constexpr size_t columnBatch = FftPlan::columnBatch;

// Real samples as m complex pairs, zero beyond count.
void pairUp (const double* input, size_t count, size_t m, Buffer z)
{
    for (size_t i = 0; i < m; ++i)
    {
        z.re[i] = 2 * i < count ? input[2 * i] : 0.0;
        z.im[i] = 2 * i + 1 < count ? input[2 * i + 1] : 0.0;
    }
}

// Carves 64-byte aligned Buffers out of one block of scratch.
class Carver
{
public:
    explicit Carver (double* start) : next (start) {}

    Buffer take (size_t count)
    {
        const auto rounded = roundedUp (count);
        const Buffer buffer { next, next + rounded };
        next += 2 * rounded;
        return buffer;
    }

    static size_t doublesFor (size_t count) { return 2 * roundedUp (count); }

private:
    static size_t roundedUp (size_t count) { return (count + 7) / 8 * 8; }

    double* next;
};

size_t scratchDoubles (const FftPlan& plan, bool withNaturalOrder)
{
    if (! plan.isSplit())
        return 2 * Carver::doublesFor (plan.size);
    return (withNaturalOrder ? 2 : 1) * Carver::doublesFor (plan.size) + 3 * Carver::doublesFor (plan.rows * columnBatch)
           + Carver::doublesFor (rowBlockSize * plan.columns) + 2 * Carver::doublesFor (plan.columns);
}

SplitWork splitWork (const FftPlan& plan, Carver& carver)
{
    SplitWork work;
    work.grid = carver.take (plan.size);
    for (auto& b : work.batch)
        b = carver.take (plan.rows * columnBatch);
    work.rowBlock = carver.take (rowBlockSize * plan.columns);
    for (auto& b : work.row)
        b = carver.take (plan.columns);
    return work;
}

} // namespace

// The kernels once per instruction set. Everything of the AVX2 copy, its vector helpers
// included, is compiled for AVX2 from the start, and each copy lives in its own namespace, so
// no function compiled for one set is ever shared with the other.
namespace portable
{
namespace
{
#include "engine/SimdVector.inl"
#include "engine/FftKernelBody.inl"
} // namespace
} // namespace portable

#if TRELKA_HAS_AVX2_KERNELS
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2
{
namespace
{
#define TRELKA_AVX_VECTORS 1
#include "engine/SimdVector.inl"
#undef TRELKA_AVX_VECTORS
#include "engine/FftKernelBody.inl"
} // namespace
} // namespace avx2
#pragma GCC pop_options
#endif

void complexTransform (const FftPlan& plan, std::complex<double>* data, bool inverse, SimdLevel level)
{
    if (plan.size < 2)
        return;
    WorkSpace scratch (scratchDoubles (plan, false));
    auto* values = reinterpret_cast<double*> (data);
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::complexEntry (plan, values, inverse, scratch.data());
#endif
    portable::complexEntry (plan, values, inverse, scratch.data());
}

void realForward (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count, std::complex<double>* output,
                  SimdLevel level)
{
    WorkSpace scratch (scratchDoubles (half, true));
    auto* bins = reinterpret_cast<double*> (output);
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::realForwardEntry (half, twiddles, input, count, bins, scratch.data());
#endif
    portable::realForwardEntry (half, twiddles, input, count, bins, scratch.data());
}

void realInverse (const FftPlan& half, const RealFftTwiddles& twiddles, const std::complex<double>* bins, double* output, SimdLevel level)
{
    WorkSpace scratch (scratchDoubles (half, true));
    const auto* values = reinterpret_cast<const double*> (bins);
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::realInverseEntry (half, twiddles, values, output, scratch.data());
#endif
    portable::realInverseEntry (half, twiddles, values, output, scratch.data());
}
} // namespace trelka::detail
