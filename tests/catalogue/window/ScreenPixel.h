#pragma once

#include <cstdint>
#include <optional>

namespace trelka::test
{
// The colour of one pixel of the X display's screen as 0xRRGGBB, read from the root window;
// nothing when there is no display.
std::optional<std::uint32_t> screenPixel (int x, int y);
} // namespace trelka::test
