#pragma once

namespace trelka::plugin
{
// The tabs, numbered as the choices of the "tab" setting: a tab's number is its setting value.
enum class Tab
{
    linear,
    harmonics,
    distortion,
    dynamics,
    time,
    aliasing,
    imd,
    live,
    probe,
    performance,
    checks,
    program
};

inline constexpr int tabCount = 12;

// The tab of a "tab" setting value; values beyond the choices stay as they are (no tab of that
// name), so a switch over them takes its default.
constexpr Tab tabFromValue (int value)
{
    return static_cast<Tab> (value);
}

constexpr int tabValue (Tab tab)
{
    return static_cast<int> (tab);
}

// The identifiers of the host-visible parameters.
namespace parameterIds
{
inline constexpr const char* bypass = "bypass";
inline constexpr const char* listen = "listen";
inline constexpr const char* output = "output";
} // namespace parameterIds

// The identifiers of the SETTINGS, the editor's choices.
namespace settingIds
{
inline constexpr const char* level = "level";
inline constexpr const char* view = "view";
inline constexpr const char* channel = "channel";
inline constexpr const char* tab = "tab";
inline constexpr const char* hview = "hview";
inline constexpr const char* live = "live";
inline constexpr const char* difference = "difference";
inline constexpr const char* dview = "dview";
inline constexpr const char* yview = "yview";
inline constexpr const char* tview = "tview";
inline constexpr const char* pview = "pview";
inline constexpr const char* aview = "aview";
inline constexpr const char* iview = "iview";
inline constexpr const char* rview = "rview";
inline constexpr const char* lview = "lview";
inline constexpr const char* qmode = "qmode";
inline constexpr const char* qview = "qview";
inline constexpr const char* freq = "freq";
} // namespace settingIds
} // namespace trelka::plugin
