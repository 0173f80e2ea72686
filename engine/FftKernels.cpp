#include "engine/FftKernels.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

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

namespace
{
struct FreeDeleter
{
    void operator() (double* p) const { std::free (p); }
};

using ScratchBlock = std::unique_ptr<double[], FreeDeleter>;

ScratchBlock allocateScratch (size_t doubles)
{
    const auto bytes = (doubles * sizeof (double) + 63) / 64 * 64;
    auto* memory = static_cast<double*> (std::aligned_alloc (64, std::max<size_t> (bytes, 64)));
    if (memory == nullptr)
        throw std::bad_alloc();
    return ScratchBlock (memory);
}

// Blocks of work space kept for the whole process and handed to whichever thread transforms next.
// A reading's threads are started for it and end with it: with blocks of their own, each would
// fault in fresh pages for its first transform, and where a page fault costs tens of microseconds
// (a virtual machine) that makes a transform of 2^22 points three times as long. Up to 512 MB is
// kept, the largest blocks first; a block is never larger than 128 MB (a real transform of 2^23
// points, what the longest refined sweep at 96 kHz convolves in), larger ones are the call's own.
class ScratchPool
{
public:
    static constexpr size_t largestKept = size_t { 1 } << 24;
    static constexpr size_t keptInAll = size_t { 1 } << 26;

    // The smallest kept block that holds `doubles`, or a new one.
    ScratchBlock take (size_t doubles, size_t& capacity)
    {
        {
            const std::scoped_lock hold (lock);
            auto best = kept.end();
            for (auto k = kept.begin(); k != kept.end(); ++k)
                if (k->doubles >= doubles && (best == kept.end() || k->doubles < best->doubles))
                    best = k;
            if (best != kept.end())
            {
                capacity = best->doubles;
                auto block = std::move (best->block);
                keptDoubles -= best->doubles;
                kept.erase (best);
                return block;
            }
        }
        capacity = doubles;
        return allocateScratch (doubles);
    }

    void giveBack (ScratchBlock block, size_t capacity)
    {
        std::vector<ScratchBlock> dropped; // freed outside the lock
        const std::scoped_lock hold (lock);
        kept.push_back ({ std::move (block), capacity });
        keptDoubles += capacity;
        while (keptDoubles > keptInAll)
        {
            const auto smallest = std::min_element (kept.begin(), kept.end(), [] (const auto& a, const auto& b) { return a.doubles < b.doubles; });
            keptDoubles -= smallest->doubles;
            dropped.push_back (std::move (smallest->block));
            kept.erase (smallest);
        }
    }

private:
    struct Kept
    {
        ScratchBlock block;
        size_t doubles = 0;
    };
    std::mutex lock;
    std::vector<Kept> kept;
    size_t keptDoubles = 0;
};

ScratchPool& scratchPool()
{
    // Never destroyed: a worker abandoned in a long transform gives its block back while the
    // process exits.
    static auto& pool = *new ScratchPool;
    return pool;
}

// Work space for one transform.
class Scratch
{
public:
    explicit Scratch (size_t doubles)
    {
        if (doubles > ScratchPool::largestKept)
            block = allocateScratch (doubles);
        else
            block = scratchPool().take (doubles, capacity);
        data = block.get();
    }

    ~Scratch()
    {
        if (capacity > 0)
            scratchPool().giveBack (std::move (block), capacity);
    }

    Scratch (const Scratch&) = delete;
    Scratch& operator= (const Scratch&) = delete;

    double* data = nullptr;

private:
    ScratchBlock block;
    size_t capacity = 0; // of a kept block, given back after the transform
};
} // namespace

void complexTransform (const FftPlan& plan, std::complex<double>* data, bool inverse, SimdLevel level)
{
    if (plan.size < 2)
        return;
    Scratch scratch (scratchDoubles (plan, false));
    auto* values = reinterpret_cast<double*> (data);
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::complexEntry (plan, values, inverse, scratch.data);
#endif
    portable::complexEntry (plan, values, inverse, scratch.data);
}

void realForward (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count, std::complex<double>* output,
                  SimdLevel level)
{
    Scratch scratch (scratchDoubles (half, true));
    auto* bins = reinterpret_cast<double*> (output);
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::realForwardEntry (half, twiddles, input, count, bins, scratch.data);
#endif
    portable::realForwardEntry (half, twiddles, input, count, bins, scratch.data);
}

void realInverse (const FftPlan& half, const RealFftTwiddles& twiddles, const std::complex<double>* bins, double* output, SimdLevel level)
{
    Scratch scratch (scratchDoubles (half, true));
    const auto* values = reinterpret_cast<const double*> (bins);
#if TRELKA_HAS_AVX2_KERNELS
    if (level == SimdLevel::avx2)
        return avx2::realInverseEntry (half, twiddles, values, output, scratch.data);
#endif
    portable::realInverseEntry (half, twiddles, values, output, scratch.data);
}
} // namespace trelka::detail
