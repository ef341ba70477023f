// The SSDP responder of the LAN media server: answers the search requests of UPnP control points on
// the local network with the address of the device description. It announces nothing by itself.
#pragma once

#include "dlna_server.h"

#include "core/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vone::lan {

inline constexpr std::uint16_t SSDP_PORT = 1900;
inline constexpr std::string_view SSDP_GROUP = "239.255.255.250";
inline constexpr std::chrono::milliseconds SSDP_RECEIVE_TIMEOUT { 800 };
inline constexpr std::size_t SSDP_DATAGRAM_LIMIT = 2048;
// Answers sent in any one second at most, whoever asks: a forged sender address must not turn the
// responder into an amplifier aimed at someone else.
inline constexpr int SSDP_ANSWERS_PER_SECOND = 20;

inline constexpr std::string_view MEDIA_SERVER_TYPE = "urn:schemas-upnp-org:device:MediaServer:1";
inline constexpr std::string_view CONTENT_DIRECTORY_TYPE = "urn:schemas-upnp-org:service:ContentDirectory:1";

// "http://{lan_ip}:{port}/dlna/device.xml"
std::string ssdp_location(std::string_view lan_ip, std::uint16_t port);

// The answer datagram, its seven lines and the blank line.
std::string ssdp_answer(std::string_view location, std::string_view search_target, std::string_view usn);

// The answer to one received datagram, or nothing. Only a datagram beginning with "M-SEARCH" is a
// search. Its ST header chooses: "ssdp:all", none, or the media server type give the media server
// answer; "upnp:rootdevice", "uuid:{device}" and the ContentDirectory type give the answer with that
// ST and the matching USN; any other target gets nothing.
std::optional<std::string> ssdp_answer_for(std::string_view datagram, std::string_view location,
    std::string_view device_uuid);

// Counts answers in one-second windows.
class SsdpRateLimit {
public:
    bool allow(std::chrono::steady_clock::time_point now);

private:
    std::chrono::steady_clock::time_point m_window_start {};
    int m_sent = 0;
};

// The receive loop on a bound UDP socket: answers searches from local senders until the flag is
// cleared (looked at after every receive, so nothing is answered once stopped), then closes the socket.
void ssdp_serve(UniqueFd socket, std::string const& location, std::string const& device_uuid, RunningFlag running);

// Binds UDP port 1900 on every interface (address reuse on, so other SSDP stacks and a quick restart
// can share it), joins the SSDP group and serves. A failed bind ends the thread quietly: the server
// then runs without discovery.
void ssdp_responder(std::string lan_ip, std::uint16_t port, std::string device_uuid, RunningFlag running);

} // namespace vone::lan
