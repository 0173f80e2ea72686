#include "engine/Levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST (Levels, DecibelsWithTheNoLevelFloor)
{
    EXPECT_DOUBLE_EQ (trelka::amplitudeToDb (1.0), 0.0);
    EXPECT_NEAR (trelka::amplitudeToDb (0.5), -6.020599913279624, 1e-12);
    EXPECT_NEAR (trelka::powerToDb (0.5), -3.010299956639812, 1e-12);
    EXPECT_DOUBLE_EQ (trelka::amplitudeToDb (1.0e-15), -300.0);

    // Zero, negative, NaN, and values just below the floor (1e-16 is −320 dB as an amplitude,
    // 1e-31 is −310 dB as a power).
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    for (auto value : { 0.0, -1.0, 1.0e-16, nan })
        EXPECT_EQ (trelka::amplitudeToDb (value), -300.0) << value;
    for (auto value : { 0.0, -1.0, 1.0e-31, nan })
        EXPECT_EQ (trelka::powerToDb (value), -300.0) << value;
}
} // namespace
