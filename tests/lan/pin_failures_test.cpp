// The wrong-PIN table as a state machine on a clock the test moves.
#include "lan/drop_pin.h"
#include "lan/pin_failures.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace vone::lan;
using namespace std::chrono_literals;

class PinTable : public ::testing::Test {
protected:
    PinVerdict ask(std::string const& address, std::optional<std::string_view> given)
    {
        return m_table.check(address, given, "4821");
    }
    void wrong(std::string const& address, int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(ask(address, "0000"), PinVerdict::Refused) << i;
    }

    MonotonicTime m_now = MonotonicTime(1000h);
    PinFailureTable m_table { [this] { return m_now; } };
};

TEST_F(PinTable, FiveWrongLockForThirtySecondsThenTheCountStartsAgain)
{
    wrong("10.0.0.2", 5);
    EXPECT_EQ(ask("10.0.0.2", "4821"), PinVerdict::LockedOut);
    EXPECT_EQ(ask("10.0.0.2", std::nullopt), PinVerdict::LockedOut);
    EXPECT_EQ(ask("10.0.0.3", "4821"), PinVerdict::Accepted); // another address is served
    m_now += 29s;
    EXPECT_EQ(ask("10.0.0.2", "4821"), PinVerdict::LockedOut);
    m_now += 1s;
    wrong("10.0.0.2", 4);
    EXPECT_EQ(m_table.record("10.0.0.2")->failures, 4u);
    EXPECT_FALSE(m_table.record("10.0.0.2")->locked_until);
    wrong("10.0.0.2", 1);
    EXPECT_EQ(ask("10.0.0.2", "4821"), PinVerdict::LockedOut);
}

TEST_F(PinTable, RightPinRemovesTheRecord)
{
    wrong("10.0.0.2", 4);
    EXPECT_EQ(ask("10.0.0.2", "4821"), PinVerdict::Accepted);
    EXPECT_FALSE(m_table.record("10.0.0.2"));
    wrong("10.0.0.2", 4);
    EXPECT_EQ(ask("10.0.0.2", "4821"), PinVerdict::Accepted);
}

TEST_F(PinTable, MissingAndEmptyPinsAreRefusedButNotCounted)
{
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ask("10.0.0.2", std::nullopt), PinVerdict::Refused);
        EXPECT_EQ(ask("10.0.0.2", ""), PinVerdict::Refused);
    }
    EXPECT_FALSE(m_table.record("10.0.0.2"));
    struct Case {
        std::string given;
        PinVerdict expected;
    } const cases[] = {
        { "4821", PinVerdict::Accepted }, { "48210", PinVerdict::Refused }, { "482", PinVerdict::Refused },
        { " 4821", PinVerdict::Refused }, { "4822", PinVerdict::Refused },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ask("10.0.0.9", c.given), c.expected) << c.given;
}

TEST_F(PinTable, FailuresDoNotDecayWithTime)
{
    wrong("10.0.0.2", 4);
    m_now += 24h;
    wrong("10.0.0.2", 1);
    EXPECT_EQ(ask("10.0.0.2", "4821"), PinVerdict::LockedOut);
}

TEST_F(PinTable, MoreThanThirtyWrongPinsFromAllAddressesLockEveryAddress)
{
    // Four wrong PINs from each of eight addresses: no address reaches its own lock.
    for (int a = 0; a < 7; ++a)
        wrong("10.0.1." + std::to_string(a), 4);
    wrong("10.0.1.7", 2); // 30 in all: still within the budget
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Accepted);
    wrong("10.0.1.7", 1); // the 31st
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::LockedOut);
    EXPECT_EQ(ask("192.168.1.5", std::nullopt), PinVerdict::LockedOut);
    m_now += 5min - 1s;
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::LockedOut);
    m_now += 1s;
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Accepted);
}

TEST_F(PinTable, TheGlobalBudgetIsASlidingWindow)
{
    for (int i = 0; i < 30; ++i) {
        wrong("10.0.3." + std::to_string(i), 1);
        m_now += 30s; // 30 failures over 15 minutes
    }
    EXPECT_EQ(ask("10.0.3.100", "0000"), PinVerdict::Refused);
    EXPECT_EQ(ask("10.0.3.101", "4821"), PinVerdict::Accepted);
    // A right PIN does not reset the budget: a polling phone must not shelter a guesser.
    for (int i = 0; i < 40; ++i)
        ask("10.0.4." + std::to_string(i), "0000");
    EXPECT_EQ(ask("10.0.3.101", "4821"), PinVerdict::LockedOut);
}

TEST(DrawPin, RejectionKeepsTheDrawUniform)
{
    std::uint32_t value = 0;
    // 2^32 = 477218 * 9000 + 5296: the last 5296 draws would favour the first values.
    EXPECT_TRUE(pin_from_draw(0, 1000, 9999, value));
    EXPECT_EQ(value, 1000u);
    EXPECT_TRUE(pin_from_draw(8999, 1000, 9999, value));
    EXPECT_EQ(value, 9999u);
    EXPECT_TRUE(pin_from_draw(4294961999u, 1000, 9999, value));
    EXPECT_EQ(value, 9999u);
    EXPECT_FALSE(pin_from_draw(4294962000u, 1000, 9999, value));
    EXPECT_FALSE(pin_from_draw(4294967295u, 1000, 9999, value));
    std::set<std::size_t> lengths;
    for (int i = 0; i < 200; ++i) {
        auto const pin = draw_pin(1000, 9999);
        lengths.insert(pin.size());
        EXPECT_GE(std::stoi(pin), 1000);
        EXPECT_LE(std::stoi(pin), 9999);
    }
    EXPECT_EQ(lengths, std::set<std::size_t>({ 4 }));
    EXPECT_EQ(draw_pin(100000, 999999).size(), 6u);
}

} // namespace
