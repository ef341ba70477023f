// The wrong-PIN table as a state machine on a clock the test moves.
#include "lan/drop_pin.h"
#include "lan/pin_failures.h"

#include <gtest/gtest.h>


namespace {

using namespace vone::lan;
using namespace std::chrono_literals;

class PinTable : public ::testing::Test {
protected:
    PinVerdict ask(std::string const& address, std::optional<std::string_view> given)
    {
        return m_table.check(address, given, m_pin);
    }
    void wrong(std::string const& address, int times)
    {
        for (int i = 0; i < times; ++i)
            ASSERT_EQ(ask(address, "0000"), PinVerdict::Refused) << i;
    }

    MonotonicTime m_now = MonotonicTime(1000h);
    PinFailureTable m_table { [this] { return m_now; } };
    PinInForce m_pin { "4821", 1, true };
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

TEST_F(PinTable, AStormFromEverNewAddressesForgetsUnlockedAddressesFirst)
{
    m_pin = PinInForce { "4821035579", 1, false }; // the long PIN: no budget ends the counting
    wrong("10.9.9.9", 5);
    for (std::size_t i = 0; i < FAILURE_RECORD_LIMIT + 100; ++i)
        wrong("fd00::" + std::to_string(i), 1);
    EXPECT_TRUE(m_table.record("10.9.9.9")->locked_until);
    EXPECT_FALSE(m_table.record("fd00::0"));
    EXPECT_EQ(m_table.record("fd00::" + std::to_string(FAILURE_RECORD_LIMIT + 99))->failures, 1u);
    EXPECT_EQ(ask("10.9.9.9", "4821035579"), PinVerdict::LockedOut);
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

TEST_F(PinTable, ThirtyWrongPinsFromAllAddressesSpendTheStartPinWithoutLockingAnyone)
{
    // Four wrong PINs from each of seven addresses and two from an eighth: no address reaches its lock.
    for (int a = 0; a < 7; ++a)
        wrong("10.0.1." + std::to_string(a), 4);
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Accepted); // pairs 10.0.2.1
    wrong("10.0.1.7", 2);
    // The budget is spent: the PIN is compared no more, right or wrong, and nothing is counted.
    EXPECT_EQ(ask("10.0.2.2", "4821"), PinVerdict::Spent);
    EXPECT_EQ(ask("10.0.1.8", "0000"), PinVerdict::Spent);
    EXPECT_FALSE(m_table.record("10.0.1.8"));
    // The budget does not refill with time, and a phone paired before goes on.
    m_now += 24h;
    EXPECT_EQ(ask("10.0.2.3", "4821"), PinVerdict::Spent);
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Accepted);

    // The long PIN that replaces it has no budget: only the addresses' own locks hold guessers back.
    m_pin = { "5830116274", 1, false };
    for (int a = 0; a < 20; ++a)
        wrong("10.0.3." + std::to_string(a), 4);
    EXPECT_EQ(ask("10.0.2.2", "5830116274"), PinVerdict::Accepted);
    EXPECT_EQ(ask("10.0.2.3", "4821"), PinVerdict::Refused); // the old PIN from an address never paired
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Accepted);
    EXPECT_EQ(ask("10.0.2.2", "4821"), PinVerdict::Refused); // paired with the new PIN, not the old one
}

TEST_F(PinTable, APairingEndsWithAWrongPinOrANewStart)
{
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Accepted);
    EXPECT_EQ(ask("10.0.2.5", "4821"), PinVerdict::Accepted);
    m_pin = { "5830116274", 1, false };
    EXPECT_EQ(ask("10.0.2.1", "4822"), PinVerdict::Refused);
    EXPECT_EQ(ask("10.0.2.1", "4821"), PinVerdict::Refused);
    EXPECT_EQ(m_table.record("10.0.2.1")->failures, 2u);
    // A new start: its PIN alone opens, and requests still judged against the last start's are refused.
    PinInForce const previous = m_pin;
    m_pin = { "713204", 2, true };
    EXPECT_EQ(ask("10.0.2.5", "4821"), PinVerdict::Refused);
    EXPECT_EQ(m_table.check("10.0.2.6", "5830116274", previous), PinVerdict::Refused);
    EXPECT_EQ(ask("10.0.2.6", "713204"), PinVerdict::Accepted);
}

TEST_F(PinTable, PairingsAreBounded)
{
    for (std::size_t a = 0; a <= PAIRED_ADDRESS_LIMIT; ++a)
        ASSERT_EQ(ask("10.0.5." + std::to_string(a), "4821"), PinVerdict::Accepted);
    EXPECT_EQ(ask("10.0.5.1", "4821"), PinVerdict::Accepted); // in use again: kept
    m_pin = { "5830116274", 1, false };
    EXPECT_EQ(ask("10.0.5.0", "4821"), PinVerdict::Refused); // the longest unused was forgotten
    EXPECT_EQ(ask("10.0.5.1", "4821"), PinVerdict::Accepted);
    EXPECT_EQ(ask("10.0.5.64", "4821"), PinVerdict::Accepted);
}

TEST(DrawPin, RejectionKeepsTheDrawUniform)
{
    std::uint64_t value = 0;
    // 2^64 = 2049638230412172 * 9000 + 3616: the last 3616 draws would favour the first values.
    EXPECT_TRUE(pin_from_draw(0, 1000, 9999, value));
    EXPECT_EQ(value, 1000u);
    EXPECT_TRUE(pin_from_draw(8999, 1000, 9999, value));
    EXPECT_EQ(value, 9999u);
    EXPECT_TRUE(pin_from_draw(UINT64_MAX - 3616, 1000, 9999, value));
    EXPECT_EQ(value, 9999u);
    EXPECT_FALSE(pin_from_draw(UINT64_MAX - 3615, 1000, 9999, value));
    EXPECT_FALSE(pin_from_draw(UINT64_MAX, 1000, 9999, value));
    EXPECT_TRUE(pin_from_draw(UINT64_MAX, 0, UINT64_MAX, value)); // the whole range rejects nothing
    EXPECT_EQ(value, UINT64_MAX);
    struct Case {
        std::uint64_t low, high;
        std::size_t digits;
    } const cases[] = { { START_PIN_LOW, START_PIN_HIGH, 6 }, { STORM_PIN_LOW, STORM_PIN_HIGH, 10 } };
    for (auto const& c : cases) {
        for (int i = 0; i < 200; ++i) {
            auto const pin = draw_pin(c.low, c.high);
            ASSERT_EQ(pin.size(), c.digits) << pin;
            EXPECT_GE(std::stoull(pin), c.low);
            EXPECT_LE(std::stoull(pin), c.high);
        }
    }
}

} // namespace
