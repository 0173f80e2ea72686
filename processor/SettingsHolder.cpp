/*
 * Builds the SETTINGS tree on this processor, without an undo manager.
 */
#include "processor/SettingsHolder.h"

#include "processor/ParameterLayouts.h"

namespace trelka::plugin
{
SettingsHolder::SettingsHolder()
    : settings (*this, nullptr, "SETTINGS", createSettingsLayout())
{
}
} // namespace trelka::plugin
