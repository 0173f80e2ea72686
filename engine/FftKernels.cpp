#include "engine/FftKernels.h"

#include "engine/SimdVector.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace trelka::detail
{
namespace
{
using simd::Double4;

// The passes run on one lane (double, for transforms too small for vectors) or on four.
template <class T>
constexpr size_t lanesOf = std::is_same_v<T, double> ? 1 : 4;

template <class T>
TRELKA_INLINE T loadLanes (const double* p)
{
    if constexpr (std::is_same_v<T, double>)
        return *p;
    else
        return simd::load (p);
}

template <class T>
TRELKA_INLINE void storeLanes (double* p, const T& v)
{
    if constexpr (std::is_same_v<T, double>)
        *p = v;
    else
        simd::store (p, v);
}

template <class T>
TRELKA_INLINE T splatLanes (double x)
{
    if constexpr (std::is_same_v<T, double>)
        return x;
    else
        return simd::splat (x);
}

// (r + i·m) ← (r + i·m)·(wr + i·wi)
template <class T>
TRELKA_INLINE void multiply (T& r, T& m, const T& wr, const T& wi)
{
    const auto re = r * wr - m * wi;
    m = r * wi + m * wr;
    r = re;
}

// Complex values as two rows, real parts and imaginary parts.
struct Buffer
{
    double* re = nullptr;
    double* im = nullptr;
};

// Where a transform's first pass reads and its last pass writes. Between passes the values live
// in Buffers; the ends can be the caller's interleaved values, so no pass of its own is needed to
// split them into rows or join them again.
struct SoaSource
{
    const double* re;
    const double* im;

    SoaSource (Buffer b) : re (b.re), im (b.im) {}
    SoaSource (const double* r, const double* m) : re (r), im (m) {}

    template <class T>
    TRELKA_INLINE void load (size_t i, T& r, T& m) const
    {
        r = loadLanes<T> (re + i);
        m = loadLanes<T> (im + i);
    }
};

struct SoaSink
{
    double* re;
    double* im;

    SoaSink (Buffer b) : re (b.re), im (b.im) {}
    SoaSink (double* r, double* m) : re (r), im (m) {}

    template <class T>
    TRELKA_INLINE void store (size_t i, const T& r, const T& m) const
    {
        storeLanes (re + i, r);
        storeLanes (im + i, m);
    }

    // Eight values from i: each row's cache line written by consecutive stores.
    TRELKA_INLINE void storeEight (size_t i, const Double4& r0, const Double4& m0, const Double4& r1, const Double4& m1) const
    {
        simd::store (re + i, r0);
        simd::store (re + i + 4, r1);
        simd::store (im + i, m0);
        simd::store (im + i + 4, m1);
    }
};

// Interleaved complex values, or real samples taken in pairs as complex values. `turned` reads
// i·conj(z) instead of z (real and imaginary parts exchanged): a forward transform between two
// such turns is the unscaled inverse transform.
template <bool turned>
struct InterleavedSource
{
    const double* p;

    template <class T>
    TRELKA_INLINE void load (size_t i, T& r, T& m) const
    {
        T a, b;
        if constexpr (std::is_same_v<T, double>)
        {
            a = p[2 * i];
            b = p[2 * i + 1];
        }
        else
        {
            simd::loadInterleaved (p + 2 * i, a, b);
        }
        r = turned ? b : a;
        m = turned ? a : b;
    }
};

// Writes interleaved values; `turned` (the inverse) turns them back and scales them.
template <bool turned>
struct InterleavedSink
{
    double* p;
    double scale;

    template <class T>
    TRELKA_INLINE void store (size_t i, const T& r, const T& m) const
    {
        T a = r, b = m;
        if constexpr (turned)
        {
            const auto s = splatLanes<T> (scale);
            a = m * s;
            b = r * s;
        }
        if constexpr (std::is_same_v<T, double>)
        {
            p[2 * i] = a;
            p[2 * i + 1] = b;
        }
        else
        {
            simd::storeInterleaved (p + 2 * i, a, b);
        }
    }

    TRELKA_INLINE void storeEight (size_t i, const Double4& r0, const Double4& m0, const Double4& r1, const Double4& m1) const
    {
        store (i, r0, m0);
        store (i + 4, r1, m1);
    }
};

// The four-point transform of a, b, c, d before the twiddles: y[r] = Σ_j x_j·(−i)^(r·j).
template <class T>
TRELKA_INLINE void butterfly4 (const T& ar, const T& ai, const T& br, const T& bi, const T& cr, const T& ci, const T& dr, const T& di,
                               T (&yr)[4], T (&yi)[4])
{
    const auto t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
    const auto t2r = br + dr, t2i = bi + di;
    const auto t3r = bi - di, t3i = dr - br; // −i·(b − d)
    yr[0] = t0r + t2r;
    yi[0] = t0i + t2i;
    yr[1] = t1r + t3r;
    yi[1] = t1i + t3i;
    yr[2] = t0r - t2r;
    yi[2] = t0i - t2i;
    yr[3] = t1r - t3r;
    yi[3] = t1i - t3i;
}

// One radix-4 pass of the self-sorting transform: s interleaved sequences of len points each
// become 4·s sequences of len/4 points. Point p + j·len/4 of sequence q is read at
// q + s·(p + j·len/4); output r of its butterfly, times w^(r·p), is written at q + s·(4p + r).
// The sequences run along the lanes, so s is a multiple of the lane count.
template <class T, bool twiddled, class Source, class Sink>
TRELKA_INLINE void radix4Column (const Source& in, const Sink& out, size_t len, size_t s, size_t p, const double* tw)
{
    const auto quarter = len / 4;
    T w1r {}, w1i {}, w2r {}, w2i {}, w3r {}, w3i {};
    if constexpr (twiddled)
    {
        w1r = splatLanes<T> (tw[p]);
        w1i = splatLanes<T> (tw[quarter + p]);
        w2r = splatLanes<T> (tw[2 * quarter + p]);
        w2i = splatLanes<T> (tw[3 * quarter + p]);
        w3r = splatLanes<T> (tw[4 * quarter + p]);
        w3i = splatLanes<T> (tw[5 * quarter + p]);
    }

    for (size_t q = 0; q < s; q += lanesOf<T>)
    {
        T ar, ai, br, bi, cr, ci, dr, di;
        in.load (q + s * p, ar, ai);
        in.load (q + s * (p + quarter), br, bi);
        in.load (q + s * (p + 2 * quarter), cr, ci);
        in.load (q + s * (p + 3 * quarter), dr, di);
        T yr[4], yi[4];
        butterfly4 (ar, ai, br, bi, cr, ci, dr, di, yr, yi);
        if constexpr (twiddled)
        {
            multiply (yr[1], yi[1], w1r, w1i);
            multiply (yr[2], yi[2], w2r, w2i);
            multiply (yr[3], yi[3], w3r, w3i);
        }
        for (size_t r = 0; r < 4; ++r)
            out.store (q + s * (4 * p + r), yr[r], yi[r]);
    }
}

template <class T, class Source, class Sink>
TRELKA_INLINE void radix4Pass (const Source& in, const Sink& out, size_t len, size_t s, const double* tw)
{
    // w^0 = 1: the first column needs no multiplication.
    radix4Column<T, false> (in, out, len, s, 0, tw);
    for (size_t p = 1; p < len / 4; ++p)
        radix4Column<T, true> (in, out, len, s, p, tw);
}

// The first radix-4 pass of a single sequence (s = 1): the lanes run along p instead, and a
// 4 × 4 transpose puts the outputs r of four neighbouring p next to each other.
template <class Source, class Sink>
TRELKA_INLINE void radix4FirstPass (const Source& in, const Sink& out, size_t len, const double* tw)
{
    const auto quarter = len / 4;
    for (size_t p = 0; p < quarter; p += 4)
    {
        Double4 ar, ai, br, bi, cr, ci, dr, di;
        in.load (p, ar, ai);
        in.load (p + quarter, br, bi);
        in.load (p + 2 * quarter, cr, ci);
        in.load (p + 3 * quarter, dr, di);
        Double4 yr[4], yi[4];
        butterfly4 (ar, ai, br, bi, cr, ci, dr, di, yr, yi);
        multiply (yr[1], yi[1], simd::load (tw + p), simd::load (tw + quarter + p));
        multiply (yr[2], yi[2], simd::load (tw + 2 * quarter + p), simd::load (tw + 3 * quarter + p));
        multiply (yr[3], yi[3], simd::load (tw + 4 * quarter + p), simd::load (tw + 5 * quarter + p));
        simd::transpose (yr[0], yr[1], yr[2], yr[3]);
        simd::transpose (yi[0], yi[1], yi[2], yi[3]);
        for (size_t l = 0; l < 4; ++l)
            out.store (4 * p + 4 * l, yr[l], yi[l]);
    }
}

// The closing radix-2 pass: s sequences of two points.
template <class T, class Source, class Sink>
TRELKA_INLINE void radix2Pass (const Source& in, const Sink& out, size_t s)
{
    for (size_t q = 0; q < s; q += lanesOf<T>)
    {
        T ar, ai, br, bi;
        in.load (q, ar, ai);
        in.load (q + s, br, bi);
        out.store (q, ar + br, ai + bi);
        out.store (q + s, ar - br, ai - bi);
    }
}

template <class T, class Source, class Sink>
TRELKA_INLINE void onePass (const FftPasses& passes, size_t index, size_t len, size_t s, const Source& in, const Sink& out)
{
    if (index < passes.offsets.size())
    {
        const auto* tw = passes.twiddles.data() + passes.offsets[index];
        if constexpr (std::is_same_v<T, double>)
            radix4Pass<double> (in, out, len, s, tw);
        else if (s == 1)
            radix4FirstPass (in, out, len, tw);
        else
            radix4Pass<Double4> (in, out, len, s, tw);
    }
    else
    {
        radix2Pass<T> (in, out, s);
    }
}

// All passes of a transform of passes.size points on `stride` interleaved sequences (1, or a
// batch of columns), from source to sink. Between passes the values go to a, then b, then a
// again...; the first pass must not read a.
template <class T, class Source, class Sink>
TRELKA_INLINE void runPasses (const FftPasses& passes, size_t stride, const Source& source, const Sink& sink, Buffer a, Buffer b)
{
    const auto count = passes.passCount();
    auto len = passes.size;
    auto s = stride;
    Buffer from, to = a;
    for (size_t i = 0; i < count; ++i)
    {
        const auto first = i == 0, last = i + 1 == count;
        if (first && last)
            onePass<T> (passes, i, len, s, source, sink);
        else if (first)
            onePass<T> (passes, i, len, s, source, SoaSink { to });
        else if (last)
            onePass<T> (passes, i, len, s, SoaSource { from }, sink);
        else
            onePass<T> (passes, i, len, s, SoaSource { from }, SoaSink { to });

        from = to;
        to = to.re == a.re ? b : a;
        const size_t radix = i < passes.offsets.size() ? 4 : 2;
        len /= radix;
        s *= radix;
    }
}

// The buffer of a and b that the last pass of runPasses does not read, free for its output.
Buffer spareBuffer (const FftPasses& passes, Buffer a, Buffer b)
{
    const auto count = passes.passCount();
    if (count < 2)
        return a;
    return (count - 2) % 2 == 0 ? b : a;
}

// A transform that fits the cache: the passes over the whole array. Below 16 points there is
// not enough for vectors; those few values go through b on one lane.
template <class Source, class Sink>
TRELKA_INLINE void inCacheTransform (const FftPasses& passes, const Source& source, const Sink& sink, Buffer a, Buffer b)
{
    if (passes.size < 16)
    {
        for (size_t i = 0; i < passes.size; ++i)
        {
            double r, m;
            source.load (i, r, m);
            b.re[i] = r;
            b.im[i] = m;
        }
        runPasses<double> (passes, 1, SoaSource { b }, sink, a, b);
    }
    else
    {
        runPasses<Double4> (passes, 1, source, sink, a, b);
    }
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

// Columns, twiddles, rows (see FftPlan). The source is read completely before the sink is
// written, so both may be the same array. The columns are copied out and back in loops of their
// own: reading and writing whole cache lines in order beats doing it inside the passes.
template <class Source, class Sink>
TRELKA_INLINE void splitTransform (const FftPlan& plan, const Source& source, const Sink& sink, const SplitWork& work)
{
    const auto rows = plan.rows, columns = plan.columns;
    const auto g = work.batch[0];

    for (size_t c0 = 0; c0 < columns; c0 += columnBatch)
    {
        for (size_t r = 0; r < rows; ++r)
        {
            Double4 re0, im0, re1, im1;
            source.load (r * columns + c0, re0, im0);
            source.load (r * columns + c0 + 4, re1, im1);
            simd::store (g.re + r * columnBatch, re0);
            simd::store (g.re + r * columnBatch + 4, re1);
            simd::store (g.im + r * columnBatch, im0);
            simd::store (g.im + r * columnBatch + 4, im1);
        }

        runPasses<Double4> (plan.columnPasses, columnBatch, SoaSource { g }, SoaSink { g }, work.batch[1], work.batch[2]);

        const auto* batchTwiddles = plan.batchTwiddles.data() + (c0 / columnBatch) * rows * 2;
        for (size_t k = 0; k < rows; ++k)
        {
            const auto tr = simd::splat (batchTwiddles[2 * k]), ti = simd::splat (batchTwiddles[2 * k + 1]);
            const auto* lane = plan.laneTwiddles.data() + k * 2 * columnBatch;
            auto w0r = simd::load (lane), w1r = simd::load (lane + 4);
            auto w0i = simd::load (lane + 8), w1i = simd::load (lane + 12);
            multiply (w0r, w0i, tr, ti);
            multiply (w1r, w1i, tr, ti);

            auto z0r = simd::load (g.re + k * columnBatch), z1r = simd::load (g.re + k * columnBatch + 4);
            auto z0i = simd::load (g.im + k * columnBatch), z1i = simd::load (g.im + k * columnBatch + 4);
            multiply (z0r, z0i, w0r, w0i);
            multiply (z1r, z1i, w1r, w1i);

            auto* re = work.grid.re + k * columns + c0;
            auto* im = work.grid.im + k * columns + c0;
            simd::store (re, z0r);
            simd::store (re + 4, z1r);
            simd::store (im, z0i);
            simd::store (im + 4, z1i);
        }
    }

    const auto block = work.rowBlock;
    for (size_t k0 = 0; k0 < rows; k0 += rowBlockSize)
    {
        for (size_t r = 0; r < rowBlockSize; ++r)
        {
            const auto offset = (k0 + r) * columns;
            runPasses<Double4> (plan.rowPasses, 1, SoaSource { work.grid.re + offset, work.grid.im + offset },
                                SoaSink { block.re + r * columns, block.im + r * columns }, work.row[0], work.row[1]);
        }

        // Point k2 of row k is output k + rows·k2: the eight rows' points of four columns at a time,
        // transposed in 4 × 4 blocks, each output's eight values stored one after the other.
        for (size_t c = 0; c < columns; c += 4)
        {
            Double4 re[2][4], im[2][4];
            for (size_t h = 0; h < 2; ++h)
            {
                for (size_t l = 0; l < 4; ++l)
                {
                    re[h][l] = simd::load (block.re + (4 * h + l) * columns + c);
                    im[h][l] = simd::load (block.im + (4 * h + l) * columns + c);
                }
                simd::transpose (re[h][0], re[h][1], re[h][2], re[h][3]);
                simd::transpose (im[h][0], im[h][1], im[h][2], im[h][3]);
            }
            for (size_t l = 0; l < 4; ++l)
                sink.storeEight (k0 + rows * (c + l), re[0][l], im[0][l], re[1][l], im[1][l]);
        }
    }
}

// The spectrum of n = 2m real samples from the transform z of their m pairs: for each k and its
// partner j = m − k, Fe = (z[k] + conj z[j])/2, Fo = (z[k] − conj z[j])/(2i), X[k] = Fe + w^k·Fo,
// X[j] = conj(Fe − w^k·Fo), w = e^(−2πi/n).
template <class T>
TRELKA_INLINE void realSpectrumPair (const T& ar, const T& ai, const T& br, const T& bi, const T& wr, const T& wi, T& xkr, T& xki,
                                     T& xjr, T& xji)
{
    const auto half = splatLanes<T> (0.5);
    const auto er = (ar + br) * half, ei = (ai - bi) * half;
    const auto odr = (ai + bi) * half, odi = (br - ar) * half;
    const auto tr = wr * odr - wi * odi, ti = wr * odi + wi * odr;
    xkr = er + tr;
    xki = ei + ti;
    xjr = er - tr;
    xji = ti - ei;
}

TRELKA_INLINE void realSpectrum (Buffer z, const RealFftTwiddles& twiddles, size_t m, double* x)
{
    x[0] = z.re[0] + z.im[0];
    x[1] = 0.0;
    x[2 * m] = z.re[0] - z.im[0];
    x[2 * m + 1] = 0.0;

    const auto* wr = twiddles.re.data();
    const auto* wi = twiddles.im.data();
    size_t k = 1;
    for (; k + 4 <= m / 2; k += 4)
    {
        const auto j = m - k - 3; // the partners of k .. k+3, in reverse order
        Double4 xkr, xki, xjr, xji;
        realSpectrumPair (simd::load (z.re + k), simd::load (z.im + k), simd::reversed (simd::load (z.re + j)),
                          simd::reversed (simd::load (z.im + j)), simd::load (wr + k), simd::load (wi + k), xkr, xki, xjr, xji);
        simd::storeInterleaved (x + 2 * k, xkr, xki);
        simd::storeInterleaved (x + 2 * j, simd::reversed (xjr), simd::reversed (xji));
    }
    // The rest, and k = m/2, its own partner: written last as X[k].
    for (; k <= m / 2; ++k)
    {
        const auto j = m - k;
        double xkr, xki, xjr, xji;
        realSpectrumPair (z.re[k], z.im[k], z.re[j], z.im[j], wr[k], wi[k], xkr, xki, xjr, xji);
        x[2 * j] = xjr;
        x[2 * j + 1] = xji;
        x[2 * k] = xkr;
        x[2 * k + 1] = xki;
    }
}

// The reverse: z[k] = Fe + i·Fo with Fe = (X[k] + conj X[j])/2, Fo = (X[k] − conj X[j])·conj(w^k)/2,
// and z[j] = conj(Fe) + i·conj(Fo). Stored turned (i·conj z), ready for a forward transform.
template <class T>
TRELKA_INLINE void realPackPair (const T& ar, const T& ai, const T& br, const T& bi, const T& wr, const T& wi, T& zkr, T& zki,
                                 T& zjr, T& zji)
{
    const auto half = splatLanes<T> (0.5);
    const auto er = (ar + br) * half, ei = (ai - bi) * half;
    const auto dr = ar - br, di = ai + bi;
    const auto odr = (dr * wr + di * wi) * half, odi = (di * wr - dr * wi) * half;
    // turned: the real row holds the imaginary parts
    zkr = ei + odr;
    zki = er - odi;
    zjr = odr - ei;
    zji = er + odi;
}

TRELKA_INLINE void realPack (const double* x, const RealFftTwiddles& twiddles, size_t m, Buffer z)
{
    // Bins 0 and m are real; their imaginary parts are not read.
    z.re[0] = (x[0] - x[2 * m]) * 0.5;
    z.im[0] = (x[0] + x[2 * m]) * 0.5;

    const auto* wr = twiddles.re.data();
    const auto* wi = twiddles.im.data();
    size_t k = 1;
    for (; k + 4 <= m / 2; k += 4)
    {
        const auto j = m - k - 3;
        Double4 ar, ai, br, bi, zkr, zki, zjr, zji;
        simd::loadInterleaved (x + 2 * k, ar, ai);
        simd::loadInterleaved (x + 2 * j, br, bi);
        realPackPair (ar, ai, simd::reversed (br), simd::reversed (bi), simd::load (wr + k), simd::load (wi + k), zkr, zki, zjr, zji);
        simd::store (z.re + k, zkr);
        simd::store (z.im + k, zki);
        simd::store (z.re + j, simd::reversed (zjr));
        simd::store (z.im + j, simd::reversed (zji));
    }
    for (; k <= m / 2; ++k)
    {
        const auto j = m - k;
        double zkr, zki, zjr, zji;
        realPackPair (x[2 * k], x[2 * k + 1], x[2 * j], x[2 * j + 1], wr[k], wi[k], zkr, zki, zjr, zji);
        z.re[j] = zjr;
        z.im[j] = zji;
        z.re[k] = zkr;
        z.im[k] = zki;
    }
}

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

template <bool inverse>
TRELKA_INLINE void complexKernel (const FftPlan& plan, double* data, double* scratch)
{
    Carver carver (scratch);
    const InterleavedSource<inverse> source { data };
    const InterleavedSink<inverse> sink { data, 1.0 / static_cast<double> (plan.size) };
    if (! plan.isSplit())
    {
        const auto a = carver.take (plan.size), b = carver.take (plan.size);
        inCacheTransform (plan.whole, source, sink, a, b);
    }
    else
    {
        splitTransform (plan, source, sink, splitWork (plan, carver));
    }
}

TRELKA_INLINE void realForwardKernel (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count,
                                      double* output, double* scratch)
{
    const auto m = half.size;
    const auto whole = count >= 2 * m;
    Carver carver (scratch);
    if (! half.isSplit())
    {
        const auto a = carver.take (m), b = carver.take (m);
        const auto z = spareBuffer (half.whole, a, b);
        if (whole)
        {
            inCacheTransform (half.whole, InterleavedSource<false> { input }, SoaSink { z }, a, b);
        }
        else
        {
            pairUp (input, count, m, b);
            inCacheTransform (half.whole, SoaSource { b }, SoaSink { z }, a, b);
        }
        realSpectrum (z, twiddles, m, output);
    }
    else
    {
        const auto z = carver.take (m);
        const auto work = splitWork (half, carver);
        if (whole)
        {
            splitTransform (half, InterleavedSource<false> { input }, SoaSink { z }, work);
        }
        else
        {
            pairUp (input, count, m, z);
            splitTransform (half, SoaSource { z }, SoaSink { z }, work);
        }
        realSpectrum (z, twiddles, m, output);
    }
}

TRELKA_INLINE void realInverseKernel (const FftPlan& half, const RealFftTwiddles& twiddles, const double* bins, double* output,
                                      double* scratch)
{
    const auto m = half.size;
    const InterleavedSink<true> sink { output, 1.0 / static_cast<double> (m) };
    Carver carver (scratch);
    if (! half.isSplit())
    {
        const auto a = carver.take (m), b = carver.take (m);
        realPack (bins, twiddles, m, b);
        inCacheTransform (half.whole, SoaSource { b }, sink, a, b);
    }
    else
    {
        const auto z = carver.take (m);
        const auto work = splitWork (half, carver);
        realPack (bins, twiddles, m, z);
        splitTransform (half, SoaSource { z }, sink, work);
    }
}

// The entry points, once per instruction-set level.
void complexPortable (const FftPlan& plan, double* data, bool inverse, double* scratch)
{
    if (inverse)
        complexKernel<true> (plan, data, scratch);
    else
        complexKernel<false> (plan, data, scratch);
}

void realForwardPortable (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count, double* output,
                          double* scratch)
{
    realForwardKernel (half, twiddles, input, count, output, scratch);
}

void realInversePortable (const FftPlan& half, const RealFftTwiddles& twiddles, const double* bins, double* output, double* scratch)
{
    realInverseKernel (half, twiddles, bins, output, scratch);
}

#if TRELKA_HAS_AVX2_KERNELS
TRELKA_AVX2_TARGET void complexAvx2 (const FftPlan& plan, double* data, bool inverse, double* scratch)
{
    if (inverse)
        complexKernel<true> (plan, data, scratch);
    else
        complexKernel<false> (plan, data, scratch);
}

TRELKA_AVX2_TARGET void realForwardAvx2 (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count,
                                         double* output, double* scratch)
{
    realForwardKernel (half, twiddles, input, count, output, scratch);
}

TRELKA_AVX2_TARGET void realInverseAvx2 (const FftPlan& half, const RealFftTwiddles& twiddles, const double* bins, double* output,
                                         double* scratch)
{
    realInverseKernel (half, twiddles, bins, output, scratch);
}
#endif

bool useAvx2 (SimdLevel level)
{
    return TRELKA_HAS_AVX2_KERNELS && level == SimdLevel::avx2;
}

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

// Work space for one transform. Up to the size of a 2^20-point real transform it is kept per
// thread and reused, so repeated transforms neither allocate nor fault in fresh pages; larger
// ones (rare, and long enough that it does not matter) get a block of their own for the call.
class Scratch
{
public:
    explicit Scratch (size_t doubles)
    {
        constexpr size_t keptLimit = size_t { 1 } << 22;
        thread_local ScratchBlock kept;
        thread_local size_t keptDoubles = 0;

        if (doubles > keptLimit)
        {
            own = allocateScratch (doubles);
            data = own.get();
            return;
        }
        if (keptDoubles < doubles)
        {
            kept.reset();
            keptDoubles = 0;
            kept = allocateScratch (doubles);
            keptDoubles = doubles;
        }
        data = kept.get();
    }

    double* data = nullptr;

private:
    ScratchBlock own;
};
} // namespace

void complexTransform (const FftPlan& plan, std::complex<double>* data, bool inverse, SimdLevel level)
{
    if (plan.size < 2)
        return;
    Scratch scratch (scratchDoubles (plan, false));
    auto* values = reinterpret_cast<double*> (data);
#if TRELKA_HAS_AVX2_KERNELS
    if (useAvx2 (level))
        return complexAvx2 (plan, values, inverse, scratch.data);
#endif
    complexPortable (plan, values, inverse, scratch.data);
}

void realForward (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count, std::complex<double>* output,
                  SimdLevel level)
{
    Scratch scratch (scratchDoubles (half, true));
    auto* bins = reinterpret_cast<double*> (output);
#if TRELKA_HAS_AVX2_KERNELS
    if (useAvx2 (level))
        return realForwardAvx2 (half, twiddles, input, count, bins, scratch.data);
#endif
    realForwardPortable (half, twiddles, input, count, bins, scratch.data);
}

void realInverse (const FftPlan& half, const RealFftTwiddles& twiddles, const std::complex<double>* bins, double* output, SimdLevel level)
{
    Scratch scratch (scratchDoubles (half, true));
    const auto* values = reinterpret_cast<const double*> (bins);
#if TRELKA_HAS_AVX2_KERNELS
    if (useAvx2 (level))
        return realInverseAvx2 (half, twiddles, values, output, scratch.data);
#endif
    realInversePortable (half, twiddles, values, output, scratch.data);
}
} // namespace trelka::detail
