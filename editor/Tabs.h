#pragma once

#include <array>
#include <cstddef>

namespace trelka::plugin
{
// The tabs by tab number, the value of the "tab" setting.
inline constexpr std::array<const char*, 12> tabNames { "LINEAR", "HARMONICS", "DISTORTION", "DYNAMICS",
                                                         "TIME",   "ALIASING",  "IMD",        "LIVE",
                                                         "PROBE",  "PERFORMANCE", "CHECKS",   "PROGRAM" };

// The tab numbers by name.
inline constexpr int linearTab = 0, harmonicsTab = 1, distortionTab = 2, dynamicsTab = 3, timeTab = 4,
                     aliasingTab = 5, imdTab = 6, liveTab = 7, probeTab = 8, performanceTab = 9,
                     checksTab = 10, programTab = 11;

// The order the tab keys are shown in: PROGRAM sits after IMD, before LIVE.
inline constexpr std::array<int, 12> tabOrder { 0, 1, 2, 3, 4, 5, 6, 11, 7, 8, 9, 10 };

// A tab's view parameter and its number of views; a tab without views has no id and 0 views.
struct ViewSetting
{
    const char* id = nullptr;
    int views = 0;
};

ViewSetting viewSetting (int tab);

// The tab `steps` places further along the display order, wrapping around at either end; a tab
// that is not in the order counts as the first.
int stepTab (int tab, int steps);
} // namespace trelka::plugin
