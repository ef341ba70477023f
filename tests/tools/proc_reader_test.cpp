/*
 * Checks ProcReader against a fixture folder laid out like /proc, with a page size of 4096. The
 * tests cover its figures for CPUs, CPU times, memory and uptime, its list of processes, the
 * resident memory read from status files, and the decoding of mount points. A reader pointed at a
 * missing tree must give empty lists and zero figures, never a failure. Each test builds its own
 * reader, so no state is shared between tests.
 */
#include "tools/proc_reader.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vone::tools {
namespace {

// The fixture folder's path is given at compile time through the VONE_TOOLS_FIXTURES macro.
std::string const FIXTURES = VONE_TOOLS_FIXTURES;

// The 4096 is the page size that resident page counts are multiplied by, as the expected 3000 *
// 4096 for pid 1 shows.
ProcReader machine() { return ProcReader(FIXTURES + "/machine", 4096); }

TEST(ProcReader, ReadsCpusMemoryAndUptime)
{
    auto const reader = machine();

    auto const cpus = reader.cpus();
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0].processor, 0u);
    // The brand is kept exactly as written, with its surrounding spaces and its non-ASCII letter.
    EXPECT_EQ(cpus[0].brand, "  Vélo CPU 3000 @ 2.90GHz  ");
    EXPECT_EQ(cpus[0].frequency_mhz, 2893u);
    EXPECT_EQ(cpus[1].processor, 1u);
    EXPECT_EQ(cpus[1].frequency_mhz, 3100u);

    // busy = user + nice + system + irq + softirq + steal; guest time is already inside user time.
    auto const times = reader.cpu_times();
    ASSERT_TRUE(times.overall);
    // The overall busy time equals the sum of the per-CPU figures: 860 + 540 = 1400.
    EXPECT_EQ(times.overall->total, 9550u);
    EXPECT_EQ(times.overall->busy, 1400u);
    ASSERT_EQ(times.per_cpu.size(), 2u);
    EXPECT_EQ(times.per_cpu.at(0).total, 4860u);
    EXPECT_EQ(times.per_cpu.at(0).busy, 860u);
    EXPECT_EQ(times.per_cpu.at(1).busy, 540u);

    auto const memory = reader.memory();
    EXPECT_EQ(memory.total_bytes, 8'000'000'000u);
    EXPECT_EQ(memory.available_bytes, 2'000'000'000u);
    EXPECT_EQ(reader.uptime_seconds(), 12345u);
}

TEST(ProcReader, ReadsEveryProcessFolder)
{
    // Sorted by pid, because the processes come in the order the folder lists them.
    auto processes = machine().processes();
    std::sort(processes.begin(), processes.end(), [](auto const& a, auto const& b) { return a.pid < b.pid; });

    // The expected names include "a) b (c", which itself holds parentheses and spaces. A stat line
    // can only be split safely after its last ')'.
    struct Expected {
        std::uint32_t pid;
        std::string_view name;
        char state;
        std::uint64_t cpu_ticks, start_ticks, resident_bytes;
    };
    // "self" is not a process id and 999 vanished before its files were read: neither is listed.
    Expected const expected[] = {
        { 1, "systemd", 'S', 200, 42, 3000 * 4096 },
        { 2, "kthreadd", 'S', 0, 43, 0 },
        { 77, "odd", 'Q', 7, 7000, 10 * 4096 },
        { 345, "Web Content", 'S', 800, 5000, 0 },
        { 346, "plus", 'S', 2, 5001, 0 },
        { 347, "garbled", 'S', 0, 5002, 0 },
        { 500, "defunct", 'Z', 0, 8000, 0 },
        { 4242, "a) b (c", 'R', 30, 6000, 100 * 4096 },
    };
    ASSERT_EQ(processes.size(), std::size(expected));
    for (std::size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(expected[i].pid);
        EXPECT_EQ(processes[i].pid, expected[i].pid);
        EXPECT_EQ(processes[i].name, expected[i].name);
        EXPECT_EQ(processes[i].state, expected[i].state);
        EXPECT_EQ(processes[i].cpu_ticks, expected[i].cpu_ticks);
        EXPECT_EQ(processes[i].start_ticks, expected[i].start_ticks);
        EXPECT_EQ(processes[i].resident_bytes, expected[i].resident_bytes);
    }
}

TEST(ProcReader, ReadsResidentMemoryFromStatusFiles)
{
    // Resident memory is read from the VmRSS line of each process's status file, in kB, and
    // multiplied by 1024.
    struct Case {
        std::uint32_t pid;
        std::uint64_t bytes;
    };
    Case const cases[] = {
        { 345, 2048 * 1024 }, // the first "VmRSS:" line, in kB
        { 346, 64 * 1024 },   // "+64" reads as 64
        { 347, 0 },           // not a number
        { 2, 0 },             // no VmRSS line: a kernel thread
        { 31337, 0 },         // no such process
    };
    // Every case that cannot be read, whether the value, the line or the process is missing, gives
    // 0 and not an error.
    auto const reader = machine();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(reader.status_resident_bytes(c.pid), c.bytes);
    }
}

TEST(ProcReader, DecodesEscapedMountPoints)
{
    // Mount points in the mounts file write spaces and tabs as octal escapes; the fourth entry
    // shows both decoded.
    auto const mounts = machine().mounts();
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].device, "/dev/sda1");
    EXPECT_EQ(mounts[0].mount_point, "/");
    EXPECT_EQ(mounts[0].fs_type, "ext4");
    EXPECT_EQ(mounts[3].mount_point, "/media/My Disk\tTwo");
}

// Every reader method must cope with a missing tree: empty lists, no overall CPU time, zero
// figures and an empty OS name.
TEST(ProcReader, MissingTreeGivesEmptyFigures)
{
    ProcReader const reader(FIXTURES + "/no-such-tree", 4096);
    EXPECT_TRUE(reader.cpus().empty());
    EXPECT_FALSE(reader.cpu_times().overall);
    EXPECT_EQ(reader.memory().total_bytes, 0u);
    EXPECT_EQ(reader.uptime_seconds(), 0u);
    EXPECT_TRUE(reader.processes().empty());
    EXPECT_TRUE(reader.mounts().empty());
    EXPECT_EQ(reader.os_release().name, "");
}

} // namespace
} // namespace vone::tools
