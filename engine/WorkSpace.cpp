#include "engine/WorkSpace.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace trelka
{
namespace
{
constexpr size_t largestKept = size_t { 1 } << 24; // doubles: a real transform of 2^23 points
constexpr size_t keptInAll = size_t { 1 } << 26; // 512 MB

WorkSpace::Block allocate (size_t doubles)
{
    const auto bytes = (doubles * sizeof (double) + 63) / 64 * 64;
    auto* memory = static_cast<double*> (std::aligned_alloc (64, std::max<size_t> (bytes, 64)));
    if (memory == nullptr)
        throw std::bad_alloc();
    return WorkSpace::Block (memory);
}

// The blocks not lent at the moment, up to 512 MB: past that the smallest are freed first.
class KeptBlocks
{
public:
    // The smallest kept block that holds `doubles`, or a new one of that size.
    WorkSpace::Block take (size_t doubles, size_t& capacity)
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
        return allocate (doubles);
    }

    // Never throws: a work space gives its block back from its destructor. Where the list cannot
    // grow (memory at its end) the block is freed instead.
    void giveBack (WorkSpace::Block block, size_t capacity) noexcept
    {
        const std::scoped_lock hold (lock);
        try
        {
            kept.push_back ({ std::move (block), capacity });
        }
        catch (const std::bad_alloc&)
        {
            return;
        }
        keptDoubles += capacity;
        // Freed under the lock: it is rare, and freeing allocates nothing.
        while (keptDoubles > keptInAll)
        {
            const auto smallest = std::min_element (kept.begin(), kept.end(), [] (const auto& a, const auto& b) { return a.doubles < b.doubles; });
            keptDoubles -= smallest->doubles;
            kept.erase (smallest);
        }
    }

private:
    struct Kept
    {
        WorkSpace::Block block;
        size_t doubles = 0;
    };
    std::mutex lock;
    std::vector<Kept> kept;
    size_t keptDoubles = 0;
};

KeptBlocks& keptBlocks()
{
    // Never destroyed: a worker abandoned in a long computation gives its block back while the
    // process exits.
    static auto& blocks = *new KeptBlocks;
    return blocks;
}
} // namespace

void WorkSpace::Free::operator() (double* p) const
{
    std::free (p);
}

WorkSpace::WorkSpace (size_t doubles)
{
    if (doubles > largestKept)
        block = allocate (doubles);
    else
        block = keptBlocks().take (doubles, lent);
}

WorkSpace::~WorkSpace()
{
    if (lent > 0)
        keptBlocks().giveBack (std::move (block), lent);
}
} // namespace trelka
