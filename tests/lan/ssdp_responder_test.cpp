// The SSDP responder: which searches get which answer, byte for byte, and the loop on a real socket.
#include "lan/ssdp_responder.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

using namespace vone::lan;
using namespace std::chrono_literals;

// A fixed device UUID, so the USN lines of the expected answers can be written out in full.
constexpr std::string_view UUID = "0f1e2d3c-4b5a-4697-8877-665544332211";
constexpr std::string_view LOCATION = "http://127.0.0.1:8096/dlna/device.xml";

// Builds an M-SEARCH datagram whose last header is target_line; with an empty target_line the
// datagram ends in a blank line and carries no ST header at all, and the cases below expect that
// to be answered like ssdp:all.
std::string search(std::string_view target_line)
{
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n"
        + std::string(target_line) + "\r\n";
}

TEST(SsdpResponder, TheMediaServerAnswerByteForByte)
{
    EXPECT_EQ(ssdp_location("127.0.0.1", 8096), LOCATION);
    // For ssdp:all the answer names the MediaServer type as its ST, and its USN joins the device
    // UUID and that type with two colons.
    auto const answer = ssdp_answer_for(search("ST: ssdp:all"), LOCATION, UUID);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer,
        "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: http://127.0.0.1:8096/dlna/device.xml\r\n"
        "SERVER: Velmarix/1.0 UPnP/1.0 DLNADOC/1.50\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n"
        "USN: uuid:0f1e2d3c-4b5a-4697-8877-665544332211::urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n");
}

TEST(SsdpResponder, MatchesSearchTargets)
{
    std::string const device = "uuid:" + std::string(UUID);
    // Header names match without regard to case and trailing spaces are dropped, while the request
    // line must be the exact upper-case M-SEARCH. A search for the device's own UUID gets that
    // UUID as both ST and USN, and an unknown type or another UUID gets no answer.
    struct Case {
        std::string datagram;
        std::optional<std::pair<std::string, std::string>> st_usn;
    } const cases[] = {
        { search("ST: ssdp:all"), std::pair { std::string(MEDIA_SERVER_TYPE), device + "::" + std::string(MEDIA_SERVER_TYPE) } },
        { search("st:ssdp:all  "), std::pair { std::string(MEDIA_SERVER_TYPE), device + "::" + std::string(MEDIA_SERVER_TYPE) } },
        { search(""), std::pair { std::string(MEDIA_SERVER_TYPE), device + "::" + std::string(MEDIA_SERVER_TYPE) } },
        { search("ST: urn:schemas-upnp-org:device:MediaServer:1"),
            std::pair { std::string(MEDIA_SERVER_TYPE), device + "::" + std::string(MEDIA_SERVER_TYPE) } },
        { search("ST: upnp:rootdevice"), std::pair { std::string("upnp:rootdevice"), device + "::upnp:rootdevice" } },
        { search("ST: " + device), std::pair { device, device } },
        { search("ST: urn:schemas-upnp-org:service:ContentDirectory:1"),
            std::pair { std::string(CONTENT_DIRECTORY_TYPE), device + "::" + std::string(CONTENT_DIRECTORY_TYPE) } },
        { search("ST: urn:schemas-upnp-org:device:MediaRenderer:1"), std::nullopt },
        { search("ST: uuid:00000000-0000-4000-8000-000000000000"), std::nullopt },
        { "m-search * HTTP/1.1\r\nST: ssdp:all\r\n\r\n", std::nullopt },
        { "NOTIFY * HTTP/1.1\r\nNT: upnp:rootdevice\r\n\r\n", std::nullopt },
        { "M-SEARC", std::nullopt },
        { "M-SEARCH", std::pair { std::string(MEDIA_SERVER_TYPE), device + "::" + std::string(MEDIA_SERVER_TYPE) } },
    };
    for (auto const& c : cases) {
        auto const answer = ssdp_answer_for(c.datagram, LOCATION, UUID);
        if (!c.st_usn) {
            EXPECT_FALSE(answer) << c.datagram;
            continue;
        }
        ASSERT_TRUE(answer) << c.datagram;
        // The expected answer is built by ssdp_answer with the same location, so each case checks
        // only which ST and USN were chosen.
        EXPECT_EQ(*answer, ssdp_answer(LOCATION, c.st_usn->first, c.st_usn->second)) << c.datagram;
    }
}

TEST(SsdpResponder, AnswersAtMostTwentyTimesASecond)
{
    SsdpRateLimit limit;
    auto const start = std::chrono::steady_clock::now();
    int allowed = 0;
    // Fifty calls 10 ms apart span 490 ms, all inside one second, so only SSDP_ANSWERS_PER_SECOND
    // of them pass; a call 1001 ms after the first is allowed again.
    for (int i = 0; i < 50; ++i)
        allowed += limit.allow(start + std::chrono::milliseconds(i * 10)) ? 1 : 0;
    EXPECT_EQ(allowed, SSDP_ANSWERS_PER_SECOND);
    EXPECT_TRUE(limit.allow(start + 1001ms));
}

// A responder on its own loopback port, served on a thread until the test clears its flag.
class SsdpLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        vone::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        // Port zero in the zeroed address lets the kernel choose a free port, which getsockname
        // then reads back.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread takes the bound socket and its own copy of the shared flag pointer, so
        // clearing m_running from the test stops it.
        m_thread = std::thread(ssdp_serve, std::move(socket), std::string(LOCATION), std::string(UUID), m_running);
        m_client = vone::UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    }

    void TearDown() override
    {
        m_running->store(false);
        // If an assertion in SetUp returned before the thread started, there is nothing to join.
        if (m_thread.joinable())
            m_thread.join();
    }

    void send(std::string_view datagram)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::sendto(m_client.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(datagram.size()));
    }

    std::optional<std::string> receive(std::chrono::milliseconds within)
    {
        pollfd entry { m_client.get(), POLLIN, 0 };
        // A timeout and a poll error both read as no datagram; recv then takes at most 4096 bytes.
        if (::poll(&entry, 1, static_cast<int>(within.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        auto const got = ::recv(m_client.get(), buffer, sizeof buffer, 0);
        return got > 0 ? std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(got))) : std::nullopt;
    }

    RunningFlag m_running = std::make_shared<std::atomic<bool>>(true);
    std::thread m_thread;
    std::uint16_t m_port = 0;
    vone::UniqueFd m_client;
};

TEST_F(SsdpLoop, AnswersSearchesAndEndsAfterTheStop)
{
    // The NOTIFY goes first, so the single answer read below belongs to the search, and the next
    // empty read shows the NOTIFY was ignored.
    send("NOTIFY * HTTP/1.1\r\n\r\n");
    send(search("ST: ssdp:all"));
    auto const answer = receive(2s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, *ssdp_answer_for(search(""), LOCATION, UUID));
    EXPECT_FALSE(receive(100ms)); // the NOTIFY got nothing

    // Many searches at once: the limit holds the answers back (the exact count per second is the rate
    // limit's own test; here a slow machine may let the burst straddle two seconds).
    for (int i = 0; i < 40; ++i)
        send(search("ST: ssdp:all"));
    int answers = 0;
    // Reading stops at the first 300 ms of silence or after 40 answers.
    while (answers < 40 && receive(300ms))
        ++answers;
    // One fewer than the limit, because the search answered above may have used one of this
    // second's answers.
    EXPECT_GE(answers, SSDP_ANSWERS_PER_SECOND - 1);
    EXPECT_LT(answers, 40);

    auto const stopped_at = std::chrono::steady_clock::now();
    m_running->store(false);
    m_thread.join();
    // The loop must see the cleared flag within one receive timeout, with 400 ms to spare for
    // scheduling.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, SSDP_RECEIVE_TIMEOUT + 400ms);
}

} // namespace
