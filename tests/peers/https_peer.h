// The scripted HTTPS server of https_server.py as a test object: a throw-away certificate authority
// trusted through SSL_CERT_FILE, the server started on 127.0.0.1 port 0, and every outside service
// host pointed at it through VONE_TEST_HOST_OVERRIDE and VONE_TEST_HTTPS_PORT.
#pragma once

#include "core/unique_fd.h"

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

// A child process whose standard output the test reads; killed and reaped on destruction.
class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(PeerProcess const&) = delete;
    PeerProcess& operator=(PeerProcess const&) = delete;
    ~PeerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts argv[0] with argv; returns an empty text or what went wrong.
    std::string start(std::vector<std::string> const& argv)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return "pipe2 failed";
        UniqueFd read_end(fds[0]);
        UniqueFd write_end(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
        std::vector<char*> args;
        for (auto const& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        int const rc = ::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = -1;
            return "posix_spawn failed";
        }
        m_output = std::move(read_end);
        return {};
    }

    // One line of the child's output, waiting at most 20 seconds.
    std::optional<std::string> read_line()
    {
        using namespace std::chrono_literals;
        std::string line;
        auto const until = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return std::nullopt;
            pollfd entry { m_output.get(), POLLIN, 0 };
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char c;
            if (::read(m_output.get(), &c, 1) != 1)
                return std::nullopt;
            if (c == '\n')
                return line;
            line += c;
        }
    }

    // Waits for the child to exit; true when it exited with status 0.
    bool wait_success()
    {
        int status = 0;
        pid_t const pid = std::exchange(m_pid, -1);
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    UniqueFd m_output;
};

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
