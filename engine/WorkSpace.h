#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace trelka
{
// Work space for one computation: at least `doubles` doubles, 64-byte aligned, holding whatever
// its last user left. Blocks up to 128 MB are lent from those the process keeps and given back
// when it ends, so that a thread started for one reading finds warm pages: where a page fault
// costs tens of microseconds (a virtual machine), a fresh block of 32 MB costs more than a
// transform of 2^22 points in it. Larger blocks are the work space's own.
class WorkSpace
{
public:
    explicit WorkSpace (size_t doubles);
    ~WorkSpace();

    WorkSpace (const WorkSpace&) = delete;
    WorkSpace& operator= (const WorkSpace&) = delete;

    double* data() const { return block.get(); }
    // The same space as complex values (std::complex<double> is laid out as two doubles).
    std::complex<double>* complexData() const { return reinterpret_cast<std::complex<double>*> (block.get()); }

    struct Free
    {
        void operator() (double* p) const;
    };
    using Block = std::unique_ptr<double[], Free>;

private:
    Block block;
    size_t lent = 0; // the doubles of a kept block, given back at the end
};
} // namespace trelka
