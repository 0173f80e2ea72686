// Four doubles as one value, for the engine's vector kernels. No include guard: a kernel's .cpp
// file includes this once per instruction set, inside that set's namespace, the AVX2 copy under
// its target pragma and with TRELKA_AVX_VECTORS defined.
//
// With AVX, Double4 is the compiler's four-lane vector: one register, and a shuffle of four lanes
// is one or two instructions. Without it (the SSE2 baseline) Double4 is a pair of two-lane
// vectors with the same operators: the compiler would otherwise take four-lane shuffles apart lane
// by lane through memory, whereas on the halves every step is one SSE2 instruction.

#if defined(TRELKA_AVX_VECTORS)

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

inline Double4 reversed (Double4 v)
{
    return __builtin_shufflevector (v, v, 3, 2, 1, 0);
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

#else

using Double2 = double __attribute__ ((vector_size (16)));

struct Double4
{
    Double2 low, high;

    double operator[] (int lane) const { return lane < 2 ? low[lane] : high[lane - 2]; }

    Double4& operator+= (Double4 other)
    {
        low += other.low;
        high += other.high;
        return *this;
    }
};

inline Double4 operator+ (Double4 a, Double4 b) { return { a.low + b.low, a.high + b.high }; }
inline Double4 operator- (Double4 a, Double4 b) { return { a.low - b.low, a.high - b.high }; }
inline Double4 operator* (Double4 a, Double4 b) { return { a.low * b.low, a.high * b.high }; }
inline Double4 operator- (Double4 a) { return { -a.low, -a.high }; }

inline Double4 loadFour (const double* p)
{
    Double4 v;
    __builtin_memcpy (&v.low, p, sizeof v.low);
    __builtin_memcpy (&v.high, p + 2, sizeof v.high);
    return v;
}

inline void storeFour (double* p, Double4 v)
{
    __builtin_memcpy (p, &v.low, sizeof v.low);
    __builtin_memcpy (p + 2, &v.high, sizeof v.high);
}

inline Double4 loadFourFloats (const float* p)
{
    using Float2 = float __attribute__ ((vector_size (8)));
    Float2 low, high;
    __builtin_memcpy (&low, p, sizeof low);
    __builtin_memcpy (&high, p + 2, sizeof high);
    return { __builtin_convertvector (low, Double2), __builtin_convertvector (high, Double2) };
}

inline Double4 splat (double x)
{
    return { Double2 { x, x }, Double2 { x, x } };
}

inline Double4 lanewiseAbs (Double4 v)
{
    return { v.low < 0.0 ? -v.low : v.low, v.high < 0.0 ? -v.high : v.high };
}

inline Double4 lanewiseMax (Double4 a, Double4 b)
{
    return { a.low < b.low ? b.low : a.low, a.high < b.high ? b.high : a.high };
}

inline double largestLane (double start, Double4 v)
{
    auto largest = start;
    for (int lane = 0; lane < 4; ++lane)
        largest = largest < v[lane] ? v[lane] : largest;
    return largest;
}

inline Double2 firsts (Double2 a, Double2 b)
{
    return __builtin_shufflevector (a, b, 0, 2);
}

inline Double2 seconds (Double2 a, Double2 b)
{
    return __builtin_shufflevector (a, b, 1, 3);
}

inline Double2 swapped (Double2 a)
{
    return __builtin_shufflevector (a, a, 1, 0);
}

inline Double4 reversed (Double4 v)
{
    return { swapped (v.high), swapped (v.low) };
}

inline void loadInterleaved (const double* p, Double4& re, Double4& im)
{
    const auto low = loadFour (p), high = loadFour (p + 4);
    re = { firsts (low.low, low.high), firsts (high.low, high.high) };
    im = { seconds (low.low, low.high), seconds (high.low, high.high) };
}

inline void storeInterleaved (double* p, Double4 re, Double4 im)
{
    storeFour (p, { firsts (re.low, im.low), seconds (re.low, im.low) });
    storeFour (p + 4, { firsts (re.high, im.high), seconds (re.high, im.high) });
}

inline void transpose (Double4& a, Double4& b, Double4& c, Double4& d)
{
    const Double4 ta { firsts (a.low, b.low), firsts (c.low, d.low) };
    const Double4 tb { seconds (a.low, b.low), seconds (c.low, d.low) };
    const Double4 tc { firsts (a.high, b.high), firsts (c.high, d.high) };
    const Double4 td { seconds (a.high, b.high), seconds (c.high, d.high) };
    a = ta;
    b = tb;
    c = tc;
    d = td;
}

#endif
