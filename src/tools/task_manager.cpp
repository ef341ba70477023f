/*
 * Builds the task manager's snapshot by sampling twice around a pause. system_snapshot reads the
 * process list and CPU times, sleeps, reads both again, and turns the differences into overall and
 * per-core busy percentages and per-process CPU shares. Memory, disks, host and OS details come
 * from single reads. process_loads matches processes across the two samples by pid and start time;
 * process_table divides loads by the core count, drops entries with neither memory nor CPU, sorts
 * by memory and caps the list. The to_json overloads pass 32-bit floats through json_float.
 */
#include "task_manager.h"

#include "core/text_encoding.h"
#include "system_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace vone::tools {

namespace {

// A 32-bit float goes out with the shortest text that reads back as the same float: 37.3 rather than
// the 37.29999923706055 that the widened double would print.
double json_float(float value)
{
    // JSON has no NaN or infinity, so these go out as 0.
    if (!std::isfinite(value))
        return 0;
    char text[32];
    // Nine significant digits are enough for any float to read back unchanged. Example: 37.3f
    // gives "4e+01" at 1 and "37" at 2, neither equal to it, then "37.3" at 3, which matches and
    // stops the loop.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return std::strtod(text, nullptr);
}

nlohmann::ordered_json optional_value(auto const& value)
{
    // An empty optional becomes JSON null.
    if (!value)
        return nullptr;
    return *value;
}

double round_one_decimal(double value) { return std::round(value * 10) / 10; }

double busy_percent(std::optional<CpuTimes> const& before, std::optional<CpuTimes> const& after)
{
    // NaN when a sample is missing, no ticks passed, or the busy count went backwards;
    // rounded_cpu_load turns that NaN into 0.
    if (!before || !after || after->total <= before->total || after->busy < before->busy)
        return std::numeric_limits<double>::quiet_NaN();
    // Example: busy rose by 30 ticks while total rose by 120, giving 25.
    return 100.0 * static_cast<double>(after->busy - before->busy) / static_cast<double>(after->total - before->total);
}

std::optional<CpuTimes> times_of(CpuTimesSample const& sample, std::uint32_t processor)
{
    // A processor absent from either sample gives NaN through busy_percent, and so a 0 load for
    // that core.
    auto const it = sample.per_cpu.find(processor);
    if (it == sample.per_cpu.end())
        return std::nullopt;
    return it->second;
}

std::string state_name(char state)
{
    switch (state) {
    case 'R':
        return "Run";
    case 'S':
        return "Sleep";
    case 'I':
        return "Idle";
    case 'T':
        return "Stop";
    case 'Z':
        return "Zombie";
    case 't':
        return "Tracing";
    case 'X':
    case 'x':
        return "Dead";
    case 'K':
        return "Wakekill";
    case 'W':
        return "Waking";
    case 'P':
        return "Parked";
    case 'D':
        return "UninterruptibleDiskSleep";
    default:
        // Any other state byte shows its number, such as "Unknown(0)" for a zero byte.
        return "Unknown(" + std::to_string(static_cast<unsigned char>(state)) + ")";
    }
}

// Kernel and memory file systems are not disks the user stores anything on.
bool is_pseudo_file_system(std::string_view type)
{
    // Built once, on the first call.
    static std::unordered_set<std::string_view> const pseudo = {
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs", "efivarfs",
        "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc", "pstore", "ramfs", "rpc_pipefs", "securityfs", "squashfs",
        "sysfs", "tmpfs", "tracefs",
    };
    return pseudo.contains(type);
}

std::vector<DiskInfo> list_disks(ProcReader const& reader)
{
    std::vector<DiskInfo> disks;
    for (auto const& mount : reader.mounts()) {
        if (is_pseudo_file_system(mount.fs_type))
            continue;
        struct statvfs space { };
        // A mount that statvfs cannot read is left out.
        if (::statvfs(mount.mount_point.c_str(), &space) != 0)
            continue;
        // Block counts are in units of f_frsize. f_bavail counts blocks free to unprivileged
        // users, so root-reserved blocks count as used.
        std::uint64_t const total = static_cast<std::uint64_t>(space.f_blocks) * space.f_frsize;
        // Zero-sized mounts are left out.
        if (total == 0)
            continue;
        std::uint64_t const available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        disks.push_back(make_disk_info(core::to_lossy_utf8(mount.device), core::to_lossy_utf8(mount.mount_point), total, available));
    }
    return disks;
}

} // namespace

void to_json(nlohmann::ordered_json& j, DiskInfo const& disk)
{
    j = nlohmann::ordered_json {
        { "name", disk.name },
        { "mount", disk.mount },
        { "totalBytes", disk.total_bytes },
        { "availBytes", disk.avail_bytes },
        { "usedPct", disk.used_pct },
    };
}

void to_json(nlohmann::ordered_json& j, ProcessInfo const& process)
{
    j = nlohmann::ordered_json {
        { "pid", process.pid },
        { "name", process.name },
        { "cpu", json_float(process.cpu) },
        { "memoryBytes", process.memory_bytes },
        { "status", process.status },
    };
}

void to_json(nlohmann::ordered_json& j, GpuInfo const& gpu)
{
    // A missing usage or temperature becomes null; a present one is shortened by json_float.
    auto const float_or_null = [](std::optional<float> value) -> nlohmann::ordered_json {
        return value ? nlohmann::ordered_json(json_float(*value)) : nlohmann::ordered_json(nullptr);
    };
    j = nlohmann::ordered_json {
        { "name", gpu.name },
        { "usagePct", float_or_null(gpu.usage_pct) },
        { "vramUsedMb", optional_value(gpu.vram_used_mb) },
        { "vramTotalMb", optional_value(gpu.vram_total_mb) },
        { "tempC", float_or_null(gpu.temp_c) },
    };
}

void to_json(nlohmann::ordered_json& j, TaskManagerSnapshot const& s)
{
    auto per_core = nlohmann::ordered_json::array();
    for (float const load : s.cpu_per_core)
        per_core.push_back(json_float(load));
    j = nlohmann::ordered_json {
        { "hostname", s.hostname },
        { "username", s.username },
        { "platform", s.platform },
        { "cpuModel", s.cpu_model },
        { "cpuCores", s.cpu_cores },
        { "cpuUsagePct", json_float(s.cpu_usage_pct) },
        { "cpuPerCore", std::move(per_core) },
        { "cpuFreqMhz", s.cpu_freq_mhz },
        { "totalMem", s.total_mem },
        { "usedMem", s.used_mem },
        { "memPct", s.mem_pct },
        { "uptimeSec", s.uptime_sec },
        { "gpus", s.gpus },
        { "disks", s.disks },
        { "processes", s.processes },
        { "processCount", s.process_count },
    };
}

float rounded_cpu_load(double percent)
{
    if (!std::isfinite(percent))
        return 0;
    // Rounded to one decimal and held within 0 to 100: 37.26 gives 37.3, and 104 gives 100.
    return static_cast<float>(std::clamp(round_one_decimal(percent), 0.0, 100.0));
}

float process_cpu_share(double load, std::uint64_t cpu_cores)
{
    // The load is a percentage of one core, so a process using two of eight cores fully, at 200,
    // shows 25. A core count of 0 is taken as 1.
    double const share = load / static_cast<double>(std::max<std::uint64_t>(cpu_cores, 1));
    if (!std::isfinite(share))
        return 0;
    // Only negative shares are raised to 0; there is no upper limit.
    return static_cast<float>(std::max(round_one_decimal(share), 0.0));
}

std::vector<ProcessLoad> process_loads(std::vector<ProcessSample> const& before, std::vector<ProcessSample> const& after,
    double elapsed_seconds, double ticks_per_second)
{
    // Points into before, which the caller keeps alive for the whole call. With duplicate pids,
    // emplace keeps the first.
    std::unordered_map<std::uint32_t, ProcessSample const*> earlier;
    for (auto const& sample : before)
        earlier.emplace(sample.pid, &sample);
    std::vector<ProcessLoad> loads;
    loads.reserve(after.size());
    for (auto const& sample : after) {
        double load = 0;
        auto const it = earlier.find(sample.pid);
        // A matching start time keeps a pid reused by a new process from being charged the old
        // one's ticks. A new process, or one whose counter went backwards, gets 0.
        if (it != earlier.end() && it->second->start_ticks == sample.start_ticks && elapsed_seconds > 0 && ticks_per_second > 0
            && sample.cpu_ticks >= it->second->cpu_ticks) {
            double const seconds = static_cast<double>(sample.cpu_ticks - it->second->cpu_ticks) / ticks_per_second;
            // Example: 50 ticks at 100 per second is 0.5 s of CPU; over 0.5 s elapsed that gives
            // 100, one full core.
            load = 100.0 * seconds / elapsed_seconds;
        }
        loads.push_back(ProcessLoad { sample, load });
    }
    return loads;
}

DiskInfo make_disk_info(std::string name, std::string mount, std::uint64_t total_bytes, std::uint64_t avail_bytes)
{
    DiskInfo disk { std::move(name), std::move(mount), total_bytes, avail_bytes, 0 };
    if (total_bytes != 0) {
        // As with memory, used is 0 rather than wrapping when avail is not below total.
        std::uint64_t const used = avail_bytes < total_bytes ? total_bytes - avail_bytes : 0;
        disk.used_pct = used * 100 / total_bytes;
    }
    return disk;
}

ProcessTable process_table(std::vector<ProcessLoad> const& loads, std::uint64_t cpu_cores, ProcReader const& reader)
{
    ProcessTable table;
    for (auto const& [sample, load] : loads) {
        float const cpu = process_cpu_share(load, cpu_cores);
        std::uint64_t memory = sample.resident_bytes;
        // A sample with no resident size falls back to the reader's per-process status figure.
        if (memory == 0)
            memory = reader.status_resident_bytes(sample.pid);
        if (memory == 0 && cpu == 0)
            continue;
        table.processes.push_back(ProcessInfo { sample.pid, core::to_lossy_utf8(sample.name), cpu, memory, state_name(sample.state) });
    }
    // Taken after dropping idle empty entries but before the cap, so the count can exceed the
    // listed processes.
    table.count = table.processes.size();
    // Largest memory first; stable, so ties keep the sample order.
    std::stable_sort(table.processes.begin(), table.processes.end(),
        [](ProcessInfo const& a, ProcessInfo const& b) { return a.memory_bytes > b.memory_bytes; });
    if (table.processes.size() > MAX_LISTED_PROCESSES)
        table.processes.resize(MAX_LISTED_PROCESSES);
    return table;
}

TaskManagerSnapshot system_snapshot(ProcReader const& reader, std::chrono::milliseconds pause)
{
    using Clock = std::chrono::steady_clock;
    // The clock starts after the first process read, so elapsed also covers the CPU, memory and
    // second process reads, not only the pause.
    auto const first_processes = reader.processes();
    auto const first_read = Clock::now();
    auto const cpus = reader.cpus();
    auto const cpu_before = reader.cpu_times();
    std::this_thread::sleep_for(pause);
    auto const cpu_after = reader.cpu_times();
    auto const memory = memory_figures(reader.memory());
    auto const last_processes = reader.processes();
    std::chrono::duration<double> const elapsed = Clock::now() - first_read;

    TaskManagerSnapshot snapshot;
    snapshot.cpu_model = cpu_model(cpus);
    // Held at least 1 so that process shares never divide by zero.
    snapshot.cpu_cores = std::max<std::uint64_t>(cpus.size(), 1);
    snapshot.cpu_usage_pct = rounded_cpu_load(busy_percent(cpu_before.overall, cpu_after.overall));
    for (auto const& cpu : cpus)
        snapshot.cpu_per_core.push_back(rounded_cpu_load(busy_percent(times_of(cpu_before, cpu.processor), times_of(cpu_after, cpu.processor))));
    snapshot.cpu_freq_mhz = cpus.empty() ? 0 : cpus.front().frequency_mhz;
    snapshot.total_mem = memory.total;
    snapshot.used_mem = memory.used;
    snapshot.mem_pct = memory.percent;
    snapshot.disks = list_disks(reader);

    long const ticks = ::sysconf(_SC_CLK_TCK);
    // sysconf returns -1 on failure; 100 ticks per second is used then.
    auto table = process_table(process_loads(first_processes, last_processes, elapsed.count(), ticks > 0 ? static_cast<double>(ticks) : 100.0),
        snapshot.cpu_cores, reader);
    snapshot.processes = std::move(table.processes);
    snapshot.process_count = table.count;

    snapshot.hostname = host_name();
    snapshot.username = user_name();
    snapshot.platform = platform_label(reader.os_release());
    snapshot.uptime_sec = reader.uptime_seconds();
    return snapshot;
}

} // namespace vone::tools
