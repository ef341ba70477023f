// The scripted HTTPS server of https_server.py as a test object: a throw-away certificate authority
// trusted through SSL_CERT_FILE, the server started on 127.0.0.1 port 0, and every outside service
// host pointed at it through VONE_TEST_HOST_OVERRIDE and VONE_TEST_HTTPS_PORT.
#pragma once

#include "peer_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vone::test {

#ifndef VONE_TEST_PEERS_DIR
#error "VONE_TEST_PEERS_DIR must name tests/peers"
#endif

// The server and its folder of replies (NAME.http) and recorded requests (NAME.request).
class HttpsPeer {
public:
    explicit HttpsPeer(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
    }

    ~HttpsPeer()
    {
        m_server.reset();
        ::unsetenv("VONE_TEST_HTTPS_PORT");
        ::unsetenv("VONE_TEST_HOST_OVERRIDE");
        ::unsetenv("SSL_CERT_FILE");
        ::unsetenv("SSL_CERT_DIR");
    }

    // Makes the authority and starts the server; the connections are answered in order with the
    // replies named. Use with ASSERT_NO_FATAL_FAILURE.
    void start(std::vector<std::string> const& replies)
    {
        std::string const peers = VONE_TEST_PEERS_DIR;
        auto const pki = m_folder / "pki";
        PeerProcess maker;
        ASSERT_EQ(maker.start({ "/usr/bin/python3", peers + "/test_pki.py", pki.string() }), "");
        ASSERT_TRUE(maker.wait_success());
        // Only the test authority is trusted: an empty folder stands in for the system's.
        std::filesystem::create_directories(m_folder / "no-certs");
        ::setenv("SSL_CERT_FILE", (pki / "ca.pem").c_str(), 1);
        ::setenv("SSL_CERT_DIR", (m_folder / "no-certs").c_str(), 1);
        std::string names;
        for (auto const& name : replies)
            names += (names.empty() ? "" : ",") + name;
        m_server = std::make_unique<PeerProcess>();
        ASSERT_EQ(m_server->start({ "/usr/bin/python3", peers + "/https_server.py", "--cert",
                      (pki / "localhost.pem").string(), "--key", (pki / "localhost.key").string(), "--folder",
                      m_folder.string(), "--connections", std::to_string(replies.size()), "--time-limit", "30",
                      "--replies", names }),
            "");
        auto const line = m_server->read_line();
        ASSERT_TRUE(line && line->starts_with("PORT ")) << line.value_or("(no output)");
        ::setenv("VONE_TEST_HTTPS_PORT", line->substr(5).c_str(), 1);
        ::setenv("VONE_TEST_HOST_OVERRIDE", "localhost", 1);
    }

    void write_reply(std::string const& name, std::string_view bytes) const
    {
        std::ofstream(m_folder / (name + ".http"), std::ios::binary).write(bytes.data(), std::ssize(bytes));
    }

    // The request head recorded for a reply, empty when that connection never came.
    std::string request(std::string const& name) const
    {
        std::ifstream in(m_folder / (name + ".request"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<PeerProcess> m_server;
};

} // namespace vone::test
