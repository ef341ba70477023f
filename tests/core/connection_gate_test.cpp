// The gate in front of the small HTTP servers, on loopback with short deadlines: hostile connections
// beside a normal client, the bounds per address and in all, overdue and odd heads, and stopping.
#include "core/body_reader.h"
#include "core/connection_gate.h"
#include "core/http_socket.h"
#include "loopback_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vone;
using namespace vone::core;
using vone::test::answer_of;
using vone::test::open_from;

// Whether the server closed the connection without a byte, waiting at most `within`.
bool closed_unanswered(int fd, std::chrono::milliseconds within = 20s)
{
    pollfd entry { fd, POLLIN, 0 };
    if (::poll(&entry, 1, static_cast<int>(within.count())) <= 0)
        return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

// Whether nothing at all has come on the connection yet: neither bytes nor its end.
bool untouched(int fd)
{
    pollfd entry { fd, POLLIN, 0 };
    return ::poll(&entry, 1, 0) == 0;
}

std::string ask(std::string const& source, std::uint16_t port, std::string const& request)
{
    auto fd = open_from(source, port);
    EXPECT_TRUE(send_all(fd.get(), request));
    return answer_of(fd.get());
}

std::string served(std::string const& peer, std::string const& head, std::string const& rest = "",
    bool complete = true)
{
    return "served " + peer + " complete=" + (complete ? "1" : "0") + " head=" + head + " rest=" + rest;
}

// What the requests of a rig share; each serving thread holds it, so that a thread started as the
// rig goes still finds it.
struct RigState {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t active = 0;
    std::size_t holding = 0;
    bool released = false;
};

// Answers with what the gate handed over; "/hold" waits until the rig releases it, "/body" reads a
// 100-byte body at 64 bytes per 30 s at least.
void serve(RigState& state, Arrival arrival)
{
    {
        std::lock_guard lock(state.lock);
        ++state.active;
    }
    auto const& head = arrival.head.head;
    auto const first = head.find(' ');
    auto const target = first == std::string::npos ? "" : head.substr(first + 1, head.find(' ', first + 1) - first - 1);
    if (target == "/hold") {
        std::unique_lock lock(state.lock);
        ++state.holding;
        state.changed.notify_all();
        state.changed.wait_for(lock, 60s, [&] { return state.released; });
    } else if (target == "/body") {
        BodyReader reader(arrival.connection.get(), 100, { 64, 30s });
        char buffer[100];
        for (int i = 0; i < 100; ++i) {
            auto const got = reader.read_some(buffer, sizeof buffer);
            if (!got || *got == 0)
                break;
        }
    }
    (void)send_all(arrival.connection.get(),
        served(arrival.peer, arrival.head.head, arrival.head.rest, arrival.head.complete));
    graceful_close(std::move(arrival.connection));
    std::lock_guard lock(state.lock);
    --state.active;
    state.changed.notify_all();
}

// A gate on a loopback listener, run on its own thread, serving with serve().
class GateRig {
public:
    explicit GateRig(GateLimits const& limits, std::function<bool(sockaddr const*)> admit = {})
    {
        auto listener = listen_tcp("127.0.0.1", 0);
        EXPECT_TRUE(listener);
        m_port = local_port(listener->get()).value();
        GateHooks hooks;
        hooks.admit = std::move(admit);
        hooks.serve = [state = m_state](Arrival arrival) { serve(*state, std::move(arrival)); };
        hooks.keep_running = [this] { return m_running.load(); };
        m_gate = std::thread(run_connection_gate, std::move(listener).value(), limits, std::move(hooks));
    }

    ~GateRig()
    {
        stop();
        release();
        std::unique_lock lock(m_state->lock);
        m_state->changed.wait_for(lock, 60s, [&] { return m_state->active == 0; });
    }

    std::uint16_t port() const { return m_port; }

    void stop()
    {
        m_running = false;
        if (m_gate.joinable())
            m_gate.join();
    }

    void release()
    {
        std::lock_guard lock(m_state->lock);
        m_state->released = true;
        m_state->changed.notify_all();
    }

    // Waits until count "/hold" requests are being served.
    bool holding(std::size_t count)
    {
        std::unique_lock lock(m_state->lock);
        return m_state->changed.wait_for(lock, 20s, [&] { return m_state->holding == count; });
    }

private:
    std::shared_ptr<RigState> m_state = std::make_shared<RigState>();
    std::uint16_t m_port = 0;
    std::atomic<bool> m_running { true };
    std::thread m_gate;
};

std::string const NORMAL = "GET /normal HTTP/1.1\r\nHost: x\r\n\r\n";

TEST(ConnectionGate, ANormalClientIsServedBesideHostileConnections)
{
    GateRig rig({ .waiting = 64, .waiting_per_address = 4, .serving = 4, .serving_per_address = 2, .tick = 20ms });
    vone::test::HostileClients const hostiles[] {
        { "idle", "127.0.1.", 5, 4, "" },
        { "slow head", "127.0.2.", 5, 4, "GET / HTTP/1.1\r\nX-Slow: " },
        // A body that stalls holds a serving thread, but only its address's share of them.
        { "slow body", "127.0.3.", 1, 4, "POST /body HTTP/1.1\r\nContent-Length: 100\r\n\r\nx" },
        { "more idle from one address than its bound", "127.0.4.", 1, 12, "" },
    };
    std::vector<UniqueFd> held;
    for (auto const& hostile : hostiles) {
        for (auto& connection : vone::test::open_hostile(hostile, rig.port()))
            held.push_back(std::move(connection));
        EXPECT_EQ(ask("127.0.0.100", rig.port(), NORMAL), served("127.0.0.100", NORMAL)) << hostile.name;
    }
    // The same normal client again and again while all of them are held.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ask("127.0.0.101", rig.port(), NORMAL), served("127.0.0.101", NORMAL));
}

TEST(ConnectionGate, ANewcomerTakesThePlaceOfTheOldestOfItsAddressOrOfTheBusiestOne)
{
    GateRig rig({ .waiting = 6, .waiting_per_address = 3, .tick = 20ms });
    std::vector<UniqueFd> a, b;
    for (int i = 0; i < 3; ++i)
        a.push_back(open_from("127.0.5.1", rig.port()));
    // A fourth connection of the same address: the oldest of that address goes.
    EXPECT_EQ(ask("127.0.5.1", rig.port(), NORMAL), served("127.0.5.1", NORMAL));
    EXPECT_TRUE(closed_unanswered(a[0].get()));
    EXPECT_TRUE(untouched(a[1].get()) && untouched(a[2].get()));

    for (int i = 0; i < 3; ++i)
        b.push_back(open_from("127.0.5.2", rig.port()));
    auto c = open_from("127.0.5.3", rig.port());
    // Six wait (two of A, three of B, one of C): a newcomer closes the oldest of B, which holds the most.
    EXPECT_EQ(ask("127.0.5.4", rig.port(), NORMAL), served("127.0.5.4", NORMAL));
    EXPECT_TRUE(closed_unanswered(b[0].get()));
    for (int const fd : { a[1].get(), a[2].get(), b[1].get(), b[2].get(), c.get() })
        EXPECT_TRUE(untouched(fd));
}

TEST(ConnectionGate, ARequestWaitingForAServingThreadIsNotTakenForASlowOne)
{
    GateRig rig({ .waiting = 4, .waiting_per_address = 4, .serving = 1, .serving_per_address = 1, .tick = 20ms });
    auto hold = open_from("127.0.7.1", rig.port());
    ASSERT_TRUE(send_all(hold.get(), "GET /hold HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(rig.holding(1));
    // Three whole requests of one address wait for the only serving thread, beside one idle connection.
    std::vector<UniqueFd> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(open_from("127.0.7.2", rig.port()));
        ASSERT_TRUE(send_all(queued.back().get(), NORMAL));
    }
    auto idle = open_from("127.0.7.3", rig.port());
    // The table is full: a newcomer closes the idle connection, not a request that only waits its turn.
    auto newcomer = open_from("127.0.7.4", rig.port());
    EXPECT_TRUE(closed_unanswered(idle.get()));
    rig.release();
    for (auto const& connection : queued)
        EXPECT_EQ(answer_of(connection.get()), served("127.0.7.2", NORMAL));
}

TEST(ConnectionGate, OverdueOddAndOversizedHeads)
{
    GateRig rig({ .head_limit = 64, .head_deadline = 300ms, .tick = 20ms });
    struct Case {
        std::string name;
        std::vector<std::string> parts; // sent one after the other
        bool end_after = false;         // the client then shuts its sending side
        std::string expected;           // the whole answer; empty: closed unanswered
    } const cases[] = {
        { "idle until the deadline", {}, false, "" },
        { "a head that never ends", { "GET / HTTP/1.1\r\nX: " }, false, "" },
        { "nothing, then the end", {}, true, "" },
        { "a head cut by the client's end is judged on what came", { "GET / HTTP/1.0\r\n" }, true,
            served("127.0.0.1", "GET / HTTP/1.0\r\n", "", false) },
        { "a head over the limit is judged on its first bytes", { std::string(100, 'h') }, false,
            served("127.0.0.1", std::string(64, 'h'), "", false) },
        { "a blank line over two segments, then the body's start", { "GET / HTTP/1.1\r\n\r", "\nbody" }, false,
            served("127.0.0.1", "GET / HTTP/1.1\r\n\r\n", "body") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const started = std::chrono::steady_clock::now();
        auto fd = open_from("127.0.0.1", rig.port());
        for (auto const& part : c.parts) {
            EXPECT_TRUE(send_all(fd.get(), part));
            if (c.parts.size() > 1)
                std::this_thread::sleep_for(30ms); // separate segments, the case being tested
        }
        if (c.end_after)
            ::shutdown(fd.get(), SHUT_WR);
        EXPECT_EQ(answer_of(fd.get()), c.expected);
        if (c.expected.empty() && !c.end_after) {
            EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
        }
    }
}

TEST(ConnectionGate, RequestsBeyondTheServingBoundsWaitForAPlace)
{
    GateRig rig({ .serving = 2, .serving_per_address = 1, .tick = 20ms });
    std::string const hold = "GET /hold HTTP/1.1\r\n\r\n";
    auto a_hold = open_from("127.0.6.1", rig.port());
    ASSERT_TRUE(send_all(a_hold.get(), hold));
    ASSERT_TRUE(rig.holding(1));
    // A's only place is taken: its next request waits, while B is served at once.
    auto a_next = open_from("127.0.6.1", rig.port());
    ASSERT_TRUE(send_all(a_next.get(), NORMAL));
    EXPECT_EQ(ask("127.0.6.2", rig.port(), NORMAL), served("127.0.6.2", NORMAL));
    EXPECT_TRUE(untouched(a_next.get()));
    // B holds the second place: the server is full, and C waits too.
    auto b_hold = open_from("127.0.6.2", rig.port());
    ASSERT_TRUE(send_all(b_hold.get(), hold));
    ASSERT_TRUE(rig.holding(2));
    auto c = open_from("127.0.6.3", rig.port());
    ASSERT_TRUE(send_all(c.get(), NORMAL));
    EXPECT_TRUE(untouched(c.get()));
    rig.release();
    EXPECT_EQ(answer_of(a_next.get()), served("127.0.6.1", NORMAL));
    EXPECT_EQ(answer_of(c.get()), served("127.0.6.3", NORMAL));
    EXPECT_EQ(answer_of(a_hold.get()), served("127.0.6.1", hold));
}

TEST(ConnectionGate, RefusedPeersAndStopping)
{
    GateRig rig({ .tick = 20ms }, [](sockaddr const* peer) { return peer_address_text(peer) != "127.0.0.9"; });
    EXPECT_EQ(ask("127.0.0.9", rig.port(), NORMAL), "");
    auto waiting = open_from("127.0.0.1", rig.port());
    EXPECT_EQ(ask("127.0.0.1", rig.port(), NORMAL), served("127.0.0.1", NORMAL));
    rig.stop();
    // The connection still waiting for its head is closed unanswered, and so is the listener.
    EXPECT_TRUE(closed_unanswered(waiting.get()));
    UniqueFd late(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(rig.port());
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    EXPECT_NE(::connect(late.get(), reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
}

} // namespace
