// Four doubles as one value, for the engine's vector kernels. No include guard: a kernel's .cpp
// file includes this once per instruction set, inside that set's namespace, the AVX2 copy under
// its target pragma. Compiled plainly the operations become pairs of SSE2 instructions; in the
// AVX2 copy they become AVX2 and FMA ones.

using Double4 = double __attribute__ ((vector_size (32)));
using Float4 = float __attribute__ ((vector_size (16)));

inline Double4 loadFour (const double* p)
{
    Double4 v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}

inline void storeFour (double* p, Double4 v)
{
    __builtin_memcpy (p, &v, sizeof v);
}

// Four floats widened to doubles.
inline Double4 loadFourFloats (const float* p)
{
    Float4 v;
    __builtin_memcpy (&v, p, sizeof v);
    return __builtin_convertvector (v, Double4);
}

inline Double4 splat (double x)
{
    return Double4 { x, x, x, x };
}

inline Double4 reversed (Double4 v)
{
    return __builtin_shufflevector (v, v, 3, 2, 1, 0);
}

inline Double4 lanewiseAbs (Double4 v)
{
    return v < 0.0 ? -v : v;
}

// As std::max lane by lane: a unless a < b, so a NaN in b is passed over.
inline Double4 lanewiseMax (Double4 a, Double4 b)
{
    return a < b ? b : a;
}

// The largest lane of v and `start` (std::max over them in lane order).
inline double largestLane (double start, Double4 v)
{
    auto largest = start;
    for (int lane = 0; lane < 4; ++lane)
        largest = largest < v[lane] ? v[lane] : largest;
    return largest;
}

// Eight interleaved values (re, im, re, im, ...) at p, split into their real and imaginary parts.
inline void loadInterleaved (const double* p, Double4& re, Double4& im)
{
    const auto low = loadFour (p), high = loadFour (p + 4);
    re = __builtin_shufflevector (low, high, 0, 2, 4, 6);
    im = __builtin_shufflevector (low, high, 1, 3, 5, 7);
}

// The reverse of loadInterleaved.
inline void storeInterleaved (double* p, Double4 re, Double4 im)
{
    storeFour (p, __builtin_shufflevector (re, im, 0, 4, 1, 5));
    storeFour (p + 4, __builtin_shufflevector (re, im, 2, 6, 3, 7));
}

// Rows a, b, c, d of a 4 × 4 block become its columns.
inline void transpose (Double4& a, Double4& b, Double4& c, Double4& d)
{
    const auto ab0 = __builtin_shufflevector (a, b, 0, 4, 2, 6);
    const auto ab1 = __builtin_shufflevector (a, b, 1, 5, 3, 7);
    const auto cd0 = __builtin_shufflevector (c, d, 0, 4, 2, 6);
    const auto cd1 = __builtin_shufflevector (c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
    c = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
    d = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
}
