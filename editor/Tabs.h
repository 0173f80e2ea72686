#pragma once

#include "processor/SettingIds.h"

#include <array>
#include <cstddef>

namespace trelka::plugin
{
// The tab keys' names, by tab number.
inline constexpr std::array<const char*, tabCount> tabNames { "LINEAR", "HARMONICS", "DISTORTION", "DYNAMICS",
                                                               "TIME",   "ALIASING",  "IMD",        "LIVE",
                                                               "PROBE",  "PERFORMANCE", "CHECKS",   "PROGRAM" };

// The order the tab keys are shown in: PROGRAM sits after IMD, before LIVE.
inline constexpr std::array<Tab, tabCount> tabOrder { Tab::linear,   Tab::harmonics, Tab::distortion, Tab::dynamics,
                                                      Tab::time,     Tab::aliasing,  Tab::imd,        Tab::program,
                                                      Tab::live,     Tab::probe,     Tab::performance, Tab::checks };

// A tab's view parameter and its number of views; a tab without views has no id and 0 views.
struct ViewSetting
{
    const char* id = nullptr;
    int views = 0;
};

ViewSetting viewSetting (Tab tab);

// Whether the tab's chart shows what the twins measure: every tab but LIVE, PROBE, PERFORMANCE
// and CHECKS.
bool measuresThroughTwins (Tab tab);

// The tab `steps` places further along the display order, wrapping around at either end; a tab
// that is not in the order counts as the first.
Tab stepTab (Tab tab, int steps);
} // namespace trelka::plugin
