// The bounds on connections served at once: per client address and in all.
#include "core/client_slots.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vone::core::ClientSlots;

TEST(ClientSlots, EachClientHasItsShareAndAllTogetherTheirLimit)
{
    ClientSlots slots(20, 8);
    std::vector<ClientSlots::Slot> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(*slots.try_acquire("10.0.0.1"));
    EXPECT_FALSE(slots.try_acquire("10.0.0.1"));
    for (int i = 0; i < 8; ++i)
        held.push_back(*slots.try_acquire("10.0.0.2"));
    for (int i = 0; i < 4; ++i)
        held.push_back(*slots.try_acquire("10.0.0." + std::to_string(3 + i)));
    EXPECT_EQ(slots.active(), 20u);
    EXPECT_FALSE(slots.try_acquire("10.0.0.9")); // the server is full
    held.erase(held.begin());                     // one of 10.0.0.1's ends
    EXPECT_TRUE(slots.try_acquire("10.0.0.1"));   // ...and the slot went back at once
    auto again = slots.try_acquire("10.0.0.1");
    ASSERT_TRUE(again);
    EXPECT_FALSE(slots.try_acquire("10.0.0.9"));
    auto copy = *again; // a copied handle keeps the place until the last copy goes
    again.reset();
    EXPECT_FALSE(slots.try_acquire("10.0.0.9"));
    copy.reset();
    EXPECT_TRUE(slots.try_acquire("10.0.0.9"));
    held.clear();
    EXPECT_EQ(slots.active(), 0u);
}

} // namespace
