// The true-peak interpolator's kernel. No include guard: TruePeak.cpp includes this file once per
// instruction set, inside that set's namespace and, for AVX2, under its target pragma, after
// SimdVector.inl.

// The largest |sample| and |interpolated value| of the channel (see truePeak); each interpolated
// value sums its 48 taps in order.
double truePeakKernel (const float* samples, int count, const InterpolatorPhases& phases)
{
    auto largest = splat (0.0);
    int i = 0;
    for (; i + 4 <= count; i += 4)
        largest = lanewiseMax (largest, lanewiseAbs (loadFourFloats (samples + i)));
    auto peak = largestLane (0.0, largest);
    for (; i < count; ++i)
        peak = std::max (peak, (double) std::abs (samples[i]));

    if (count <= interpolatorTaps)
        return peak;

    // Blocks of positions, their samples widened to doubles once; within a block twelve positions
    // at a time, so that nine independent sums keep the multiply-adders busy.
    const auto& [p1, p2, p3] = phases;
    const int end = count - interpolatorHalf;
    int j = interpolatorHalf;
    largest = splat (0.0);
    constexpr int block = 12 * 64;
    alignas (32) double wide[block + interpolatorTaps];
    while (j + 12 <= end)
    {
        const auto positions = std::min (block, (end - j) / 12 * 12);
        const auto* first = samples + j - interpolatorHalf;
        for (int k = 0; k < positions + interpolatorTaps; ++k)
            wide[k] = first[k];

        for (int b = 0; b < positions; b += 12)
        {
            const auto* window = wide + b;
            Double4 sums[3][3] {}; // [group of four positions][phase]
            for (size_t t = 0; t < (size_t) interpolatorTaps; ++t)
            {
                const Double4 c[3] = { splat (p1[t]), splat (p2[t]), splat (p3[t]) };
                for (size_t g = 0; g < 3; ++g)
                {
                    const auto x = loadFour (window + t + 4 * g);
                    for (size_t k = 0; k < 3; ++k)
                        sums[g][k] += x * c[k];
                }
            }
            for (const auto& group : sums)
                for (const auto& sum : group)
                    largest = lanewiseMax (largest, lanewiseAbs (sum));
        }
        j += positions;
    }
    peak = largestLane (peak, largest);

    for (; j < end; ++j)
    {
        const auto* window = samples + j - interpolatorHalf;
        double y1 = 0.0, y2 = 0.0, y3 = 0.0;
        for (size_t t = 0; t < (size_t) interpolatorTaps; ++t)
        {
            const double x = window[t];
            y1 += x * p1[t];
            y2 += x * p2[t];
            y3 += x * p3[t];
        }
        peak = std::max ({ peak, std::abs (y1), std::abs (y2), std::abs (y3) });
    }
    return peak;
}
