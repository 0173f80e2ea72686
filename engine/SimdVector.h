#pragma once

// Four doubles as one value, for the engine's vector kernels. A kernel is written once with these
// and inlined into two entry points: compiled plainly the operations become pairs of SSE2
// instructions, inside a function marked TRELKA_AVX2_TARGET they become AVX2 and FMA ones. Every
// helper here is always inlined, so no copy of one compiled for the wider set is ever shared
// with portable code, and no vector crosses a real call (the engine builds with -Wno-psabi: the
// compiler's notes on how vectors would be passed between functions do not apply).

#if defined(__x86_64__) || defined(__i386__)
    #define TRELKA_HAS_AVX2_KERNELS 1
    #define TRELKA_AVX2_TARGET [[gnu::target ("avx2,fma")]]
#else
    #define TRELKA_HAS_AVX2_KERNELS 0
    #define TRELKA_AVX2_TARGET
#endif

#define TRELKA_INLINE [[gnu::always_inline]] inline

namespace trelka::simd
{
using Double4 = double __attribute__ ((vector_size (32)));
using Float4 = float __attribute__ ((vector_size (16)));

TRELKA_INLINE Double4 load (const double* p)
{
    Double4 v;
    __builtin_memcpy (&v, p, sizeof v);
    return v;
}

TRELKA_INLINE void store (double* p, Double4 v)
{
    __builtin_memcpy (p, &v, sizeof v);
}

// Four floats widened to doubles.
TRELKA_INLINE Double4 loadFloats (const float* p)
{
    Float4 v;
    __builtin_memcpy (&v, p, sizeof v);
    return __builtin_convertvector (v, Double4);
}

TRELKA_INLINE Double4 splat (double x)
{
    return Double4 { x, x, x, x };
}

TRELKA_INLINE Double4 reversed (Double4 v)
{
    return __builtin_shufflevector (v, v, 3, 2, 1, 0);
}

TRELKA_INLINE Double4 abs (Double4 v)
{
    return v < 0.0 ? -v : v;
}

TRELKA_INLINE Double4 max (Double4 a, Double4 b)
{
    return a > b ? a : b;
}

TRELKA_INLINE double largestLane (Double4 v)
{
    const auto a = v[0] > v[1] ? v[0] : v[1];
    const auto b = v[2] > v[3] ? v[2] : v[3];
    return a > b ? a : b;
}

// Eight interleaved values (re, im, re, im, ...) at p, split into their real and imaginary parts.
TRELKA_INLINE void loadInterleaved (const double* p, Double4& re, Double4& im)
{
    const auto low = load (p), high = load (p + 4);
    re = __builtin_shufflevector (low, high, 0, 2, 4, 6);
    im = __builtin_shufflevector (low, high, 1, 3, 5, 7);
}

// The reverse of loadInterleaved.
TRELKA_INLINE void storeInterleaved (double* p, Double4 re, Double4 im)
{
    store (p, __builtin_shufflevector (re, im, 0, 4, 1, 5));
    store (p + 4, __builtin_shufflevector (re, im, 2, 6, 3, 7));
}

// Rows a, b, c, d of a 4 × 4 block become its columns.
TRELKA_INLINE void transpose (Double4& a, Double4& b, Double4& c, Double4& d)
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
} // namespace trelka::simd
