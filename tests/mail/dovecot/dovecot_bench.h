// The private Dovecot of the mail tests (tests/peers/dovecot_bench.py), as the ctest fixture
// "dovecot" started it: its ports, users and authority, and doveadm as the oracle.
#pragma once

#include "core/child_process.h"
#include "core/json_decode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace vone::test {

#ifndef VONE_DOVECOT_BENCH
#error "VONE_DOVECOT_BENCH must name the bench folder"
#endif

// Filled from bench.json in the folder VONE_DOVECOT_BENCH names. users maps each address to its
// password or token, doveadm holds the program followed by its leading arguments, and rawlog holds
// one folder of raw session logs per user.
struct DovecotBench {
    std::uint16_t imap_port = 0;  // STARTTLS offered
    std::uint16_t imaps_port = 0; // implicit TLS
    // Path of the bench's authority certificate, which the tests set as SSL_CERT_FILE.
    std::string ca;
    std::string log;
    std::filesystem::path rawlog;
    std::vector<std::string> doveadm;
    std::map<std::string, std::string> users;

    // Read on the first call only; a function-local static is initialized once, even when several
    // threads call get. A missing or unparsable bench.json leaves every field empty and both ports
    // 0, which each fixture's SetUp checks.
    static DovecotBench const& get()
    {
        static DovecotBench const bench = [] {
            DovecotBench b;
            std::ifstream in(std::filesystem::path(VONE_DOVECOT_BENCH) / "bench.json");
            // With false as the third argument, a parse error yields a discarded value instead of
            // throwing.
            auto const info = core::Json::parse(in, nullptr, false);
            if (info.is_discarded())
                return b;
            b.imap_port = info["imap_port"].get<std::uint16_t>();
            b.imaps_port = info["imaps_port"].get<std::uint16_t>();
            b.ca = info["ca"].get<std::string>();
            b.log = info["log"].get<std::string>();
            b.rawlog = info["rawlog"].get<std::string>();
            b.doveadm = info["doveadm"].get<std::vector<std::string>>();
            b.users = info["users"].get<std::map<std::string, std::string>>();
            return b;
        }();
        return bench;
    }

    // doveadm SUBCOMMAND ARGS…: its standard output; a failure fails the test.
    std::string doveadm_run(std::vector<std::string> const& args) const
    {
        using namespace std::chrono_literals;
        // Assumes doveadm is not empty: its first item is the program, and the remaining items go
        // before args.
        auto all = std::vector<std::string>(doveadm.begin() + 1, doveadm.end());
        all.insert(all.end(), args.begin(), args.end());
        auto const run = core::run_captured(doveadm.front(), all, 30s);
        EXPECT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
        // On failure the test is marked failed but keeps running, and the caller gets an empty
        // string.
        return run ? run->standard_output : std::string();
    }

    // Delivers message (a whole RFC 5322 text) to user's folder.
    void save(std::string const& user, std::string const& folder, std::string const& message) const
    {
        using namespace std::chrono_literals;
        // The message goes through a file named after the process id, removed once the bench
        // script has delivered it.
        auto const file = std::filesystem::temp_directory_path() / ("vone-bench-message-" + std::to_string(::getpid()));
        std::ofstream(file, std::ios::binary) << message;
        auto const run = core::run_captured("/usr/bin/python3",
            { VONE_TEST_PEERS_DIR "/dovecot_bench.py", "save", VONE_DOVECOT_BENCH, user, folder, file.string() }, 30s);
        EXPECT_TRUE(run && run->success()) << (run ? run->standard_error : run.error().text);
        std::filesystem::remove(file);
    }

    // Rereads the whole Dovecot log on each call, so later calls also see lines added since.
    std::string log_text() const
    {
        std::ifstream in(log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace vone::test
