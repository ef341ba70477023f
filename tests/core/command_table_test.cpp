/*
 * Checks that find_command matches command names exactly.
 */
#include "core/command_table.h"

#include <gtest/gtest.h>

using vone::core::find_command;

TEST(FindCommand, MatchesWholeNamesOnly)
{
    ASSERT_TRUE(find_command("sys_info"));
    EXPECT_EQ(vone::core::COMMANDS[*find_command("sys_info")].name, "sys_info");
    // Case, a trailing space, a prefix, the empty name and an extra character all miss.
    for (auto const* name : { "Sys_info", "sys_info ", "sys_inf", "", "store_get_", "docs_get_cached_ombrelis_modelsX" })
        EXPECT_FALSE(find_command(name)) << name;
}
