// The fast transforms' kernels. No include guard: FftKernels.cpp includes this file once per
// instruction set, inside that set's namespace and, for AVX2, under its target pragma, after
// SimdVector.inl and the standard headers it needs.

// The passes run on one lane (double, for transforms too small for vectors) or on four.
template <class T>
constexpr size_t lanesOf = std::is_same_v<T, double> ? 1 : 4;

template <class T>
inline T loadLanes (const double* p)
{
    if constexpr (std::is_same_v<T, double>)
        return *p;
    else
        return loadFour (p);
}

template <class T>
inline void storeLanes (double* p, const T& v)
{
    if constexpr (std::is_same_v<T, double>)
        *p = v;
    else
        storeFour (p, v);
}

template <class T>
inline T splatLanes (double x)
{
    if constexpr (std::is_same_v<T, double>)
        return x;
    else
        return splat (x);
}

// (r + i·m) ← (r + i·m)·(wr + i·wi)
template <class T>
inline void multiply (T& r, T& m, const T& wr, const T& wi)
{
    const auto re = r * wr - m * wi;
    m = r * wi + m * wr;
    r = re;
}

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
    inline void load (size_t i, T& r, T& m) const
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
    inline void store (size_t i, const T& r, const T& m) const
    {
        storeLanes (re + i, r);
        storeLanes (im + i, m);
    }

    // Eight values from i: each row's cache line written by consecutive stores.
    inline void storeEight (size_t i, const Double4& r0, const Double4& m0, const Double4& r1, const Double4& m1) const
    {
        storeFour (re + i, r0);
        storeFour (re + i + 4, r1);
        storeFour (im + i, m0);
        storeFour (im + i + 4, m1);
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
    inline void load (size_t i, T& r, T& m) const
    {
        T a, b;
        if constexpr (std::is_same_v<T, double>)
        {
            a = p[2 * i];
            b = p[2 * i + 1];
        }
        else
        {
            loadInterleaved (p + 2 * i, a, b);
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
    inline void store (size_t i, const T& r, const T& m) const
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
            storeInterleaved (p + 2 * i, a, b);
        }
    }

    inline void storeEight (size_t i, const Double4& r0, const Double4& m0, const Double4& r1, const Double4& m1) const
    {
        store (i, r0, m0);
        store (i + 4, r1, m1);
    }
};

// The four-point transform of a, b, c, d before the twiddles: y[r] = Σ_j x_j·(−i)^(r·j).
template <class T>
inline void butterfly4 (const T& ar, const T& ai, const T& br, const T& bi, const T& cr, const T& ci, const T& dr, const T& di,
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
inline void radix4Column (const Source& in, const Sink& out, size_t len, size_t s, size_t p, const double* tw)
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
inline void radix4Pass (const Source& in, const Sink& out, size_t len, size_t s, const double* tw)
{
    // w^0 = 1: the first column needs no multiplication.
    radix4Column<T, false> (in, out, len, s, 0, tw);
    for (size_t p = 1; p < len / 4; ++p)
        radix4Column<T, true> (in, out, len, s, p, tw);
}

// The first radix-4 pass of a single sequence (s = 1): the lanes run along p instead, and a
// 4 × 4 transpose puts the outputs r of four neighbouring p next to each other.
template <class Source, class Sink>
inline void radix4FirstPass (const Source& in, const Sink& out, size_t len, const double* tw)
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
        multiply (yr[1], yi[1], loadFour (tw + p), loadFour (tw + quarter + p));
        multiply (yr[2], yi[2], loadFour (tw + 2 * quarter + p), loadFour (tw + 3 * quarter + p));
        multiply (yr[3], yi[3], loadFour (tw + 4 * quarter + p), loadFour (tw + 5 * quarter + p));
        transpose (yr[0], yr[1], yr[2], yr[3]);
        transpose (yi[0], yi[1], yi[2], yi[3]);
        for (size_t l = 0; l < 4; ++l)
            out.store (4 * p + 4 * l, yr[l], yi[l]);
    }
}

// The closing radix-2 pass: s sequences of two points.
template <class T, class Source, class Sink>
inline void radix2Pass (const Source& in, const Sink& out, size_t s)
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
inline void onePass (const FftPasses& passes, size_t index, size_t len, size_t s, const Source& in, const Sink& out)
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
inline void runPasses (const FftPasses& passes, size_t stride, const Source& source, const Sink& sink, Buffer a, Buffer b)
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

// A transform that fits the cache: the passes over the whole array. Below 16 points there is
// not enough for vectors; those few values go through b on one lane.
template <class Source, class Sink>
inline void inCacheTransform (const FftPasses& passes, const Source& source, const Sink& sink, Buffer a, Buffer b)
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

// Columns, twiddles, rows (see FftPlan). The source is read completely before the sink is
// written, so both may be the same array. The columns are copied out and back in loops of their
// own: reading and writing whole cache lines in order beats doing it inside the passes.
template <class Source, class Sink>
inline void splitTransform (const FftPlan& plan, const Source& source, const Sink& sink, const SplitWork& work)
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
            storeFour (g.re + r * columnBatch, re0);
            storeFour (g.re + r * columnBatch + 4, re1);
            storeFour (g.im + r * columnBatch, im0);
            storeFour (g.im + r * columnBatch + 4, im1);
        }

        runPasses<Double4> (plan.columnPasses, columnBatch, SoaSource { g }, SoaSink { g }, work.batch[1], work.batch[2]);

        const auto* batchTwiddles = plan.batchTwiddles.data() + (c0 / columnBatch) * rows * 2;
        for (size_t k = 0; k < rows; ++k)
        {
            const auto tr = splat (batchTwiddles[2 * k]), ti = splat (batchTwiddles[2 * k + 1]);
            const auto* lane = plan.laneTwiddles.data() + k * 2 * columnBatch;
            auto w0r = loadFour (lane), w1r = loadFour (lane + 4);
            auto w0i = loadFour (lane + 8), w1i = loadFour (lane + 12);
            multiply (w0r, w0i, tr, ti);
            multiply (w1r, w1i, tr, ti);

            auto z0r = loadFour (g.re + k * columnBatch), z1r = loadFour (g.re + k * columnBatch + 4);
            auto z0i = loadFour (g.im + k * columnBatch), z1i = loadFour (g.im + k * columnBatch + 4);
            multiply (z0r, z0i, w0r, w0i);
            multiply (z1r, z1i, w1r, w1i);

            auto* re = work.grid.re + k * columns + c0;
            auto* im = work.grid.im + k * columns + c0;
            storeFour (re, z0r);
            storeFour (re + 4, z1r);
            storeFour (im, z0i);
            storeFour (im + 4, z1i);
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
                    re[h][l] = loadFour (block.re + (4 * h + l) * columns + c);
                    im[h][l] = loadFour (block.im + (4 * h + l) * columns + c);
                }
                transpose (re[h][0], re[h][1], re[h][2], re[h][3]);
                transpose (im[h][0], im[h][1], im[h][2], im[h][3]);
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
inline void realSpectrumPair (const T& ar, const T& ai, const T& br, const T& bi, const T& wr, const T& wi, T& xkr, T& xki,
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

inline void realSpectrum (Buffer z, const RealFftTwiddles& twiddles, size_t m, double* x)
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
        realSpectrumPair (loadFour (z.re + k), loadFour (z.im + k), reversed (loadFour (z.re + j)),
                          reversed (loadFour (z.im + j)), loadFour (wr + k), loadFour (wi + k), xkr, xki, xjr, xji);
        storeInterleaved (x + 2 * k, xkr, xki);
        storeInterleaved (x + 2 * j, reversed (xjr), reversed (xji));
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
inline void realPackPair (const T& ar, const T& ai, const T& br, const T& bi, const T& wr, const T& wi, T& zkr, T& zki,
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

inline void realPack (const double* x, const RealFftTwiddles& twiddles, size_t m, Buffer z)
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
        loadInterleaved (x + 2 * k, ar, ai);
        loadInterleaved (x + 2 * j, br, bi);
        realPackPair (ar, ai, reversed (br), reversed (bi), loadFour (wr + k), loadFour (wi + k), zkr, zki, zjr, zji);
        storeFour (z.re + k, zkr);
        storeFour (z.im + k, zki);
        storeFour (z.re + j, reversed (zjr));
        storeFour (z.im + j, reversed (zji));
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

template <bool inverse>
inline void complexKernel (const FftPlan& plan, double* data, double* scratch)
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

inline void realForwardKernel (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count,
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

inline void realInverseKernel (const FftPlan& half, const RealFftTwiddles& twiddles, const double* bins, double* output,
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

// The entry points of this instruction set.
void complexEntry (const FftPlan& plan, double* data, bool inverse, double* scratch)
{
    if (inverse)
        complexKernel<true> (plan, data, scratch);
    else
        complexKernel<false> (plan, data, scratch);
}

void realForwardEntry (const FftPlan& half, const RealFftTwiddles& twiddles, const double* input, size_t count, double* output,
                       double* scratch)
{
    realForwardKernel (half, twiddles, input, count, output, scratch);
}

void realInverseEntry (const FftPlan& half, const RealFftTwiddles& twiddles, const double* bins, double* output, double* scratch)
{
    realInverseKernel (half, twiddles, bins, output, scratch);
}
