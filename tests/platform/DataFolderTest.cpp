/*
 * Checks, with a temporary home in place, that asking for the data folder gives its path without
 * creating it.
 */
#include "platform/DataFolder.h"
#include "tests/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
TEST (DataFolder, IsUnderTheUsersConfigAndNotCreated)
{
    trelka::test::TemporaryHome home;
    EXPECT_EQ (trelka::plugin::getDataFolder(), home.get().getChildFile (".config/Corvane Audio/Trelka"));
    EXPECT_FALSE (trelka::plugin::getDataFolder().exists());
}
} // namespace
