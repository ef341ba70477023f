/*
 * Tests the socket helpers over real loopback TCP: listening, reading a request head, sending to a
 * closed peer, graceful close, chunked relaying from a pipe, and the connection counter. Most
 * cases build a `Loopback` pair and drive its client and server ends from separate threads,
 * because each side blocks until the other acts.
 */
#include "core/chunked_relay.h"
#include "core/connection_counter.h"
#include "core/http_response.h"
#include "core/http_socket.h"
#include "loopback_client.h"
#include "core/tcp_connect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace vone;
using namespace vone::core;
using vone::test::answer_of;
using vone::test::Loopback;

TEST(HttpSocket, ListenerIsCloseOnExecAndReportsItsPort)
{
    // Port 0 lets the system choose a free port, and `local_port` then reports which one it chose.
    auto listener = listen_tcp("127.0.0.1", 0);
    ASSERT_TRUE(listener) << listener.error().text;
    EXPECT_TRUE(::fcntl(listener->get(), F_GETFD) & FD_CLOEXEC);
    auto const port = local_port(listener->get());
    ASSERT_TRUE(port);
    EXPECT_NE(*port, 0);
    // A text that is not an address must fail, and "::1" shows that IPv6 literals are accepted
    // too.
    EXPECT_FALSE(listen_tcp("not an address", 0));
    EXPECT_TRUE(listen_tcp("::1", 0));
    // The port is taken while its listener lives.
    EXPECT_FALSE(listen_tcp("127.0.0.1", *port));
}

TEST(HttpSocket, ReadHeadJoinsSegmentsAndKeepsWhatFollows)
{
    Loopback pair;
    // `read_head` blocks until it sees the blank line that ends the head, so it runs on its own
    // thread while this thread sends the head in two pieces.
    auto reader = std::async(std::launch::async, [&] { return read_head(pair.server.get()); });
    ASSERT_TRUE(send_all(pair.client.get(), "GET / HTTP/1.1\r\nRange: bytes=1-2\r"));
    std::this_thread::sleep_for(50ms); // the two halves must arrive as separate segments
    ASSERT_TRUE(send_all(pair.client.get(), "\n\r\nbody"));
    auto const head = reader.get();
    ASSERT_TRUE(head) << head.error().text;
    EXPECT_TRUE(head->complete);
    // The head keeps its closing blank line, and the bytes sent after it are kept in `rest` rather
    // than lost.
    EXPECT_EQ(head->head, "GET / HTTP/1.1\r\nRange: bytes=1-2\r\n\r\n");
    EXPECT_EQ(head->rest.substr(0, 4), "body");
}

// Four endings. Sending 100 bytes against a limit of 64 gives an incomplete head of exactly 64
// bytes. A silent client fails only after the whole 200 ms deadline. A partial head and then
// silence gives what arrived, marked incomplete. A client that closes without sending gives an
// error.
TEST(HttpSocket, ReadHeadStopsAtTheLimitTheDeadlineOrTheEnd)
{
    {
        Loopback pair;
        ASSERT_TRUE(send_all(pair.client.get(), std::string(100, 'x')));
        auto const head = read_head(pair.server.get(), 64, 2s);
        ASSERT_TRUE(head);
        EXPECT_FALSE(head->complete);
        EXPECT_EQ(head->head, std::string(64, 'x'));
    }
    {
        Loopback pair;
        auto const started = std::chrono::steady_clock::now();
        auto const head = read_head(pair.server.get(), 4096, 200ms);
        EXPECT_FALSE(head);
        EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    }
    {
        Loopback pair;
        ASSERT_TRUE(send_all(pair.client.get(), "GET /"));
        auto const head = read_head(pair.server.get(), 4096, 200ms);
        ASSERT_TRUE(head);
        EXPECT_FALSE(head->complete);
        EXPECT_EQ(head->head, "GET /");
    }
    {
        Loopback pair;
        pair.client.reset();
        EXPECT_FALSE(read_head(pair.server.get(), 4096, 2s));
    }
}

TEST(HttpSocket, SendToAGoneClientFailsWithoutSignal)
{
    // Restoring the default action means a raised SIGPIPE would kill the test, so it passes only
    // if `send_all` reports the failure instead of signalling.
    std::signal(SIGPIPE, SIG_DFL); // a SIGPIPE would end this test program
    Loopback pair;
    pair.client.reset();
    std::string const block(64 * 1024, 'x');
    bool failed = false;
    // The first blocks may still be accepted into buffers before the closed peer is noticed, so up
    // to 100 blocks of 64 KiB are tried before giving up.
    for (int i = 0; i < 100 && !failed; ++i)
        failed = !send_all(pair.server.get(), block);
    EXPECT_TRUE(failed);
}

TEST(HttpSocket, GracefulCloseDeliversTheWholeAnswerToAPeerThatStillWrites)
{
    Loopback pair;
    // Unread request bytes on the server side would turn a plain close into a reset.
    ASSERT_TRUE(send_all(pair.client.get(), std::string(10000, 'r')));
    std::string const answer(200000, 'a');
    // The server sends and closes on its own thread while this thread reads, and the full 200000
    // bytes must arrive despite the 10000 unread request bytes.
    std::thread server([&] {
        ASSERT_TRUE(send_all(pair.server.get(), answer));
        graceful_close(std::move(pair.server));
    });
    auto const received = answer_of(pair.client.get());
    pair.client.reset();
    server.join();
    EXPECT_EQ(received.size(), answer.size());
}

TEST(ChunkedRelay, SizeLinesAreUpperCaseHexWithoutLeadingZeros)
{
    EXPECT_EQ(chunk_size_line(1), "1\r\n");
    EXPECT_EQ(chunk_size_line(10), "A\r\n");
    EXPECT_EQ(chunk_size_line(255), "FF\r\n");
    EXPECT_EQ(chunk_size_line(4096), "1000\r\n");
    EXPECT_EQ(chunk_size_line(32768), "8000\r\n");
}

TEST(ChunkedRelay, RelaysAPipeInBoundedChunks)
{
    Loopback pair;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    UniqueFd pipe_read(fds[0]), pipe_write(fds[1]);
    std::string const data(100000, 'd');
    // The writer fills the pipe in pieces of at most 50000 bytes and then closes its end, which is
    // what lets `relay_chunked` return `SourceEnded`.
    std::thread writer([&] {
        std::string_view rest = data;
        while (!rest.empty()) {
            auto const n = ::write(pipe_write.get(), rest.data(), std::min<std::size_t>(rest.size(), 50000));
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        pipe_write.reset();
    });
    // Closing the server after the last chunk ends `answer_of` on the client.
    std::thread relay([&] {
        EXPECT_EQ(relay_chunked(pipe_read.get(), pair.server.get()), RelayEnd::SourceEnded);
        (void)send_all(pair.server.get(), LAST_CHUNK);
        pair.server.reset();
    });
    auto const body = answer_of(pair.client.get());
    writer.join();
    relay.join();
    EXPECT_EQ(decode_http_chunks(body), data);
    ASSERT_GE(body.size(), LAST_CHUNK.size());
    EXPECT_EQ(body.substr(body.size() - LAST_CHUNK.size()), LAST_CHUNK);
    // Every size line announces at most 32 KiB.
    std::size_t at = 0;
    int chunks = 0;
    // Each chunk is a size line, CRLF, the data and another CRLF, so `at` jumps by
    // line_end+2+size+2. For "8000\r\n" at 0, line_end is 4 and size 32768, so the next chunk
    // starts at 32776. The 1000 cap bounds the walk if the body is malformed.
    while (at < body.size() && chunks < 1000) {
        auto const line_end = body.find("\r\n", at);
        ASSERT_NE(line_end, std::string::npos);
        auto const size = std::stoul(body.substr(at, line_end - at), nullptr, 16);
        EXPECT_LE(size, CHUNK_LIMIT);
        // A size line starts with '0' only for the zero-size last chunk, so no size line carries a
        // leading zero.
        EXPECT_EQ(body.substr(at, line_end - at).front() == '0', size == 0);
        at = line_end + 2 + size + 2;
        ++chunks;
    }
}

TEST(ChunkedRelay, EndsAtOnceWhenTheClientLeavesWhileTheSourceIsSilent)
{
    Loopback pair;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    UniqueFd pipe_read(fds[0]), pipe_write(fds[1]);
    // Nothing is ever written to the pipe, so the relay can end only by noticing that the client
    // has closed, and it must do so within 5 s.
    auto relay = std::async(std::launch::async, [&] { return relay_chunked(pipe_read.get(), pair.server.get()); });
    pair.client.reset();
    ASSERT_EQ(relay.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(relay.get(), RelayEnd::ClientGone);
}

TEST(ConnectionCounter, RefusesBeyondTheLimitAndFreesOnDrop)
{
    // Limit 2. Once `first` is reset the count drops to 1. The acquisition at 189 is a temporary
    // that is released at once, so the count is back to 1.
    ConnectionCounter counter(2);
    auto first = counter.try_acquire();
    auto second = counter.try_acquire();
    EXPECT_TRUE(first && second);
    EXPECT_FALSE(counter.try_acquire());
    first.reset();
    EXPECT_EQ(counter.active(), 1u);
    EXPECT_TRUE(counter.try_acquire());
    EXPECT_EQ(counter.active(), 1u);
}

} // namespace
