// The updater_ commands as a page calls them, through the shipped command runner.
#include "core/command_runner.h"
#include "core/unique_fd.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using vone::test::run_runner;

namespace {

// A listening socket on loopback that never accepts: whether anything connected shows in its queue.
struct Listener {
    vone::UniqueFd fd;
    std::uint16_t port = 0;

    static Listener open()
    {
        Listener listener;
        listener.fd = vone::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener.fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener.fd.get(), 8), 0);
        EXPECT_EQ(::getsockname(listener.fd.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        listener.port = ntohs(address.sin_port);
        return listener;
    }

    bool was_reached() const
    {
        pollfd ready { fd.get(), POLLIN, 0 };
        return ::poll(&ready, 1, 0) > 0;
    }
};

} // namespace

TEST(UpdaterCommands, ShippedRunnerIgnoresTheOldOverrideVariables)
{
    // The variables that once sent the updater to a test server name a listener on loopback; the
    // shipped runner must still ask only the configured host, which does not resolve here.
    auto const listener = Listener::open();
    setenv("VONE_TEST_HOST_OVERRIDE", "localhost", 1);
    setenv("VONE_TEST_HTTPS_PORT", std::to_string(listener.port).c_str(), 1);

    auto const reply = [](std::string const& command, std::string const& args) {
        return nlohmann::ordered_json::parse(run_runner({ command, args }).line, nullptr, false);
    };
    EXPECT_EQ(reply("updater_check", "{}")["value"].dump(),
        R"({"currentVersion":"1.0.29","latestVersion":"1.0.29","updateAvailable":false,)"
        R"("notes":"","releasedAt":"","downloadUrl":"","online":false})");
    EXPECT_EQ(reply("updater_download_and_run", R"({"downloadUrl":"https://downloads.example/a.deb"})")["error"],
        "URL de mise à jour non autorisée : domaine www.velmarix.example requis.");
    auto const download = reply("updater_download_and_run", R"({"downloadUrl":"https://www.velmarix.example/a.deb"})");
    EXPECT_TRUE(download.value("error", "").starts_with("Serveur injoignable : ")) << download.dump();
    EXPECT_FALSE(listener.was_reached());

    unsetenv("VONE_TEST_HOST_OVERRIDE");
    unsetenv("VONE_TEST_HTTPS_PORT");
}
