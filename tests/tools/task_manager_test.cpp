#include "tools/task_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <unistd.h>

namespace vone::tools {
namespace {

std::string const FIXTURES = VONE_TOOLS_FIXTURES;
double const NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
double const INFINITE = std::numeric_limits<double>::infinity();

TEST(TaskManager, CpuLoadsAreRoundedAndClamped)
{
    struct Case {
        double load;
        float expected;
    };
    Case const cases[] = {
        { 37.25, 37.3f }, { 37.24, 37.2f }, { 100.04, 100.0f }, { 100.06, 100.0f }, { 0.04, 0.0f },
        { -2.0, 0.0f }, { NOT_A_NUMBER, 0.0f }, { INFINITE, 0.0f }, { -INFINITE, 0.0f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.load);
        EXPECT_EQ(rounded_cpu_load(c.load), c.expected);
    }
}

TEST(TaskManager, ProcessShareIsDividedByCpuCount)
{
    struct Case {
        double load;
        std::uint64_t cores;
        float expected;
    };
    Case const cases[] = {
        { 200.0, 8, 25.0f },   // two busy CPUs out of eight
        { 100.0, 3, 33.3f },
        { 250.0, 1, 250.0f },  // no upper bound for a process
        { 100.0, 0, 100.0f },  // no CPU reported counts as one
        { -3.0, 4, 0.0f },
        { NOT_A_NUMBER, 2, 0.0f },
        { INFINITE, 2, 0.0f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.load);
        EXPECT_EQ(process_cpu_share(c.load, c.cores), c.expected);
    }
}

TEST(TaskManager, FloatsGoOutWithTheirShortestText)
{
    ProcessInfo const process { 42, "ffmpeg", 37.3f, 1024, "Run" };
    EXPECT_EQ(nlohmann::ordered_json(process).dump(),
        R"({"pid":42,"name":"ffmpeg","cpu":37.3,"memoryBytes":1024,"status":"Run"})");

    TaskManagerSnapshot snapshot;
    snapshot.cpu_usage_pct = 12.1f;
    snapshot.cpu_per_core = { 0.1f, 99.9f, 100.0f };
    auto const json = nlohmann::ordered_json(snapshot);
    EXPECT_EQ(json["cpuUsagePct"].dump(), "12.1");
    EXPECT_EQ(json["cpuPerCore"].dump(), "[0.1,99.9,100.0]");
    EXPECT_EQ(json["gpus"].dump(), "[]");
}

TEST(TaskManager, ProcessLoadsBetweenTwoReadings)
{
    std::vector<ProcessSample> const before = {
        { 10, "busy", 'R', 1000, 5, 4096 },
        { 11, "reused", 'S', 1000, 6, 4096 },
        { 13, "ended", 'S', 0, 8, 4096 },
    };
    std::vector<ProcessSample> const after = {
        { 10, "busy", 'R', 1050, 5, 4096 },    // 50 ticks of 1/100 s in 0.5 s: one whole CPU
        { 11, "reused", 'S', 1200, 99, 4096 }, // same id, another process
        { 12, "new", 'S', 500, 9, 4096 },
    };
    auto const loads = process_loads(before, after, 0.5, 100);
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].sample.pid, 10u);
    EXPECT_DOUBLE_EQ(loads[0].load, 100.0);
    EXPECT_EQ(loads[1].load, 0.0);
    EXPECT_EQ(loads[2].sample.pid, 12u);
    EXPECT_EQ(loads[2].load, 0.0);
}

TEST(TaskManager, DiskUsedPercent)
{
    struct Case {
        std::uint64_t total, available, percent;
    };
    Case const cases[] = { { 100, 25, 75 }, { 3, 1, 66 }, { 100, 150, 0 }, { 500'000'000'000, 0, 100 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(make_disk_info("/dev/sda1", "/", c.total, c.available).used_pct, c.percent);
    }
}

TEST(TaskManager, ProcessTableFromMachineTree)
{
    ProcReader const reader(FIXTURES + "/machine", 4096);
    std::vector<ProcessLoad> loads;
    for (auto const& sample : reader.processes())
        loads.push_back(ProcessLoad { sample, 0 });
    auto const table = process_table(loads, 2, reader);

    struct Expected {
        std::uint32_t pid;
        std::string_view name;
        std::uint64_t memory;
        std::string_view status;
    };
    // Left out: kthreadd and a zombie (no memory, no load) and a status file whose figure is not a number.
    Expected const expected[] = {
        { 1, "systemd", 3000 * 4096, "Sleep" },
        { 345, "Web Content", 2048 * 1024, "Sleep" }, // memory from its status file
        { 4242, "a) b (c", 100 * 4096, "Run" },
        { 346, "plus", 64 * 1024, "Sleep" },
        { 77, "odd", 10 * 4096, "Unknown(81)" },
    };
    EXPECT_EQ(table.count, std::size(expected));
    ASSERT_EQ(table.processes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].pid);
        EXPECT_EQ(table.processes[i].pid, expected[i].pid);
        EXPECT_EQ(table.processes[i].name, expected[i].name);
        EXPECT_EQ(table.processes[i].memory_bytes, expected[i].memory);
        EXPECT_EQ(table.processes[i].status, expected[i].status);
    }

    // A kernel thread that is busy is listed even without memory.
    for (auto& load : loads) {
        if (load.sample.pid == 2)
            load.load = 50;
    }
    auto const busy = process_table(loads, 2, reader);
    EXPECT_EQ(busy.count, std::size(expected) + 1);
    EXPECT_EQ(busy.processes.back().name, "kthreadd");
    EXPECT_EQ(busy.processes.back().cpu, 25.0f);
}

TEST(TaskManager, KeepsTheLargest120InStableOrder)
{
    ProcReader const reader(FIXTURES + "/no-such-tree", 4096);
    std::vector<ProcessLoad> loads;
    for (std::uint32_t i = 0; i < 300; ++i)
        loads.push_back(ProcessLoad { ProcessSample { 1000 + i, "p", 'S', 0, 0, (i % 10 + 1) * 4096 }, 0 });
    auto const table = process_table(loads, 4, reader);

    EXPECT_EQ(table.count, 300u);
    ASSERT_EQ(table.processes.size(), 120u);
    // 30 processes per size: the 120 kept are the four largest sizes, equal sizes in their first order.
    for (std::size_t i = 1; i < table.processes.size(); ++i) {
        auto const& a = table.processes[i - 1];
        auto const& b = table.processes[i];
        EXPECT_TRUE(a.memory_bytes > b.memory_bytes || (a.memory_bytes == b.memory_bytes && a.pid < b.pid)) << i;
    }
    EXPECT_EQ(table.processes.front().memory_bytes, 10u * 4096);
    EXPECT_EQ(table.processes.back().memory_bytes, 7u * 4096);
}

TEST(TaskManager, SnapshotOfMachineTree)
{
    ::setenv("USERNAME", "Zoé", 1);
    auto const snapshot = system_snapshot(ProcReader(FIXTURES + "/machine", 4096), std::chrono::milliseconds(0));
    auto const json = nlohmann::ordered_json(snapshot);

    std::vector<std::string> keys;
    for (auto const& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "hostname", "username", "platform", "cpuModel", "cpuCores", "cpuUsagePct",
                        "cpuPerCore", "cpuFreqMhz", "totalMem", "usedMem", "memPct", "uptimeSec", "gpus", "disks", "processes",
                        "processCount" }));
    EXPECT_EQ(json["username"], "Zoé");
    EXPECT_EQ(json["platform"], "Testix GNU/Linux 12");
    EXPECT_EQ(json["cpuModel"], "Vélo CPU 3000 @ 2.90GHz");
    EXPECT_EQ(json["cpuCores"], 2);
    // The sample files do not change during the pause, so no time passed for any CPU.
    EXPECT_EQ(json["cpuUsagePct"].dump(), "0.0");
    EXPECT_EQ(json["cpuPerCore"].dump(), "[0.0,0.0]");
    EXPECT_EQ(json["cpuFreqMhz"], 2893);
    EXPECT_EQ(json["usedMem"], 6'000'000'000u);
    EXPECT_EQ(json["memPct"], 75);
    EXPECT_EQ(json["uptimeSec"], 12345);
    // Of the four mounts only the real file system at "/" is a disk: proc and tmpfs are not, and the
    // vfat mount point does not exist on this machine.
    ASSERT_EQ(json["disks"].size(), 1u);
    EXPECT_EQ(json["disks"][0]["name"], "/dev/sda1");
    EXPECT_EQ(json["disks"][0]["mount"], "/");
    EXPECT_GT(json["disks"][0]["totalBytes"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(json["processCount"], 5);
    EXPECT_EQ(json["processes"][0]["name"], "systemd");
}

TEST(TaskManager, SnapshotWithoutCpus)
{
    auto const snapshot = system_snapshot(ProcReader(FIXTURES + "/no-such-tree", 4096), std::chrono::milliseconds(0));
    EXPECT_EQ(snapshot.cpu_model, "Processeur");
    EXPECT_EQ(snapshot.cpu_cores, 1u);
    EXPECT_TRUE(snapshot.cpu_per_core.empty());
    EXPECT_EQ(snapshot.cpu_freq_mhz, 0u);
    EXPECT_TRUE(snapshot.processes.empty());
    EXPECT_TRUE(snapshot.disks.empty());
}

TEST(TaskManager, LiveSnapshotOfThisMachine)
{
    // One thread spins through the pause, so the machine shows a load.
    std::atomic<bool> stop { false };
    std::thread spinner([&] {
        while (!stop.load(std::memory_order_relaxed)) { }
    });
    auto const snapshot = system_snapshot(ProcReader());
    stop = true;
    spinner.join();

    EXPECT_GE(snapshot.cpu_cores, 1u);
    EXPECT_EQ(snapshot.cpu_per_core.size(), snapshot.cpu_cores);
    EXPECT_GT(snapshot.cpu_usage_pct, 0.0f);
    EXPECT_GT(snapshot.total_mem, 0u);
    EXPECT_FALSE(snapshot.disks.empty());
    EXPECT_FALSE(snapshot.processes.empty());
    EXPECT_GE(snapshot.process_count, snapshot.processes.size());
}

TEST(TaskManager, LiveLoadOfThisProcess)
{
    ProcReader const reader;
    auto const cpu_seconds = [] {
        timespec now {};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    auto const before = reader.processes();
    auto const cpu_before = cpu_seconds();
    auto const started = std::chrono::steady_clock::now();
    // Spins until this process has had 300 ms of processor time (at most 10 s on a crowded machine).
    while (cpu_seconds() - cpu_before < 0.3 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) { }
    auto const after = reader.processes();
    std::chrono::duration<double> const elapsed = std::chrono::steady_clock::now() - started;
    double const spent = cpu_seconds() - cpu_before;

    auto const loads = process_loads(before, after, elapsed.count(), static_cast<double>(::sysconf(_SC_CLK_TCK)));
    auto const self = std::find_if(loads.begin(), loads.end(),
        [](ProcessLoad const& p) { return p.sample.pid == static_cast<std::uint32_t>(::getpid()); });
    ASSERT_NE(self, loads.end());
    EXPECT_EQ(self->sample.name, "tools_tests");
    EXPECT_GT(self->sample.resident_bytes, 0u);
    // The load is this process's processor time over the wall time, within the clock ticks the
    // system counts in (two ticks of rounding, the reading of /proc itself included).
    double const expected = 100.0 * spent / elapsed.count();
    double const tick = 100.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)) / elapsed.count();
    EXPECT_NEAR(self->load, expected, 3 * tick + 1.0) << "spent " << spent << " s in " << elapsed.count() << " s";
}

} // namespace
} // namespace vone::tools
