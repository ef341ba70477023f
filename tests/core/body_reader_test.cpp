// Request bodies read at a minimum rate, on loopback pairs with short windows.
#include "core/body_reader.h"
#include "core/http_socket.h"
#include "loopback_client.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using namespace vone;
using namespace vone::core;
using vone::test::Loopback;

struct Outcome {
    std::string body;
    std::string error; // empty when the body ended without one
};

Outcome read_whole(BodyReader& reader)
{
    Outcome outcome;
    char buffer[16];
    for (int i = 0; i < 1000; ++i) {
        auto const got = reader.read_some(buffer, sizeof buffer);
        if (!got) {
            outcome.error = got.error().text;
            break;
        }
        if (*got == 0)
            break;
        outcome.body.append(buffer, *got);
    }
    return outcome;
}

TEST(BodyReader, KeepsToTheLengthAndCutsOnlyAClientThatKeepsItWaiting)
{
    struct Case {
        std::string name;
        std::uint64_t length;
        std::string sent;
        bool end_after; // the client then shuts its sending side
        Outcome expected;
    } const cases[] = {
        { "the whole body at once, and more", 20, std::string(20, 'b') + "extra", false, { std::string(20, 'b'), "" } },
        { "the client ends early: what came", 100, "part", true, { "part", "" } },
        { "a trickle is cut at the window's end", 100, "t", false, { "t", "Connection timed out (os error 110)" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Loopback pair;
        ASSERT_TRUE(send_all(pair.client.get(), c.sent));
        if (c.end_after)
            ::shutdown(pair.client.get(), SHUT_WR);
        BodyReader reader(pair.server.get(), c.length, { 64, 200ms });
        auto const outcome = read_whole(reader);
        EXPECT_EQ(outcome.body, c.expected.body);
        EXPECT_EQ(outcome.error, c.expected.error);
        EXPECT_EQ(reader.received(), c.expected.body.size());
    }
}

TEST(BodyReader, EachWindowIsJudgedOnItsOwn)
{
    // The first window's due arrives at once; the second gets nothing and the body is cut at its end.
    Loopback pair;
    ASSERT_TRUE(send_all(pair.client.get(), std::string(64, 'w')));
    auto const started = std::chrono::steady_clock::now();
    BodyReader reader(pair.server.get(), 1000, { 64, 200ms });
    auto const outcome = read_whole(reader);
    EXPECT_EQ(outcome.body, std::string(64, 'w'));
    EXPECT_EQ(outcome.error, "Connection timed out (os error 110)");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
}

} // namespace
