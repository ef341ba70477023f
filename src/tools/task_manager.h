// The task manager's snapshot: CPU loads over a short pause, memory, disks and the processes that use
// the most memory.
#pragma once

#include "proc_reader.h"

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vone::tools {

struct DiskInfo {
    std::string name;
    std::string mount;
    std::uint64_t total_bytes = 0;
    std::uint64_t avail_bytes = 0;
    std::uint64_t used_pct = 0;
};
void to_json(nlohmann::ordered_json& j, DiskInfo const& disk);

struct ProcessInfo {
    std::uint32_t pid = 0;
    std::string name;
    float cpu = 0; // share of the whole machine, in percent
    std::uint64_t memory_bytes = 0;
    std::string status;
};
void to_json(nlohmann::ordered_json& j, ProcessInfo const& process);

// Graphics processors are not read on this platform; the record keeps the reply's shape.
struct GpuInfo {
    std::string name;
    std::optional<float> usage_pct;
    std::optional<std::uint64_t> vram_used_mb;
    std::optional<std::uint64_t> vram_total_mb;
    std::optional<float> temp_c;
};
void to_json(nlohmann::ordered_json& j, GpuInfo const& gpu);

struct TaskManagerSnapshot {
    std::string hostname;
    std::string username;
    std::string platform;
    std::string cpu_model;
    std::uint64_t cpu_cores = 1;
    float cpu_usage_pct = 0;
    std::vector<float> cpu_per_core;
    std::uint64_t cpu_freq_mhz = 0;
    std::uint64_t total_mem = 0;
    std::uint64_t used_mem = 0;
    std::uint64_t mem_pct = 0;
    std::uint64_t uptime_sec = 0;
    std::vector<GpuInfo> gpus;
    std::vector<DiskInfo> disks;
    std::vector<ProcessInfo> processes;
    std::uint64_t process_count = 0;
};
void to_json(nlohmann::ordered_json& j, TaskManagerSnapshot const& snapshot);

// A process with its CPU load over the measured interval, in percent of one CPU.
struct ProcessLoad {
    ProcessSample sample;
    double load = 0;
};

inline constexpr std::size_t MAX_LISTED_PROCESSES = 120;

// A CPU or core load as reported: rounded to one decimal (halves away from zero), kept within 0 to 100;
// a value that is not finite gives 0.
float rounded_cpu_load(double percent);

// A process's share of the whole machine: its load divided by the number of CPUs, rounded to one
// decimal, never below 0 (but not capped); a value that is not finite gives 0.
float process_cpu_share(double load, std::uint64_t cpu_cores);

// The load of each process of `after` since `before`, from their CPU ticks over the time between the
// two readings. A process missing from `before`, or whose id was reused meanwhile, counts as idle.
std::vector<ProcessLoad> process_loads(std::vector<ProcessSample> const& before, std::vector<ProcessSample> const& after,
    double elapsed_seconds, double ticks_per_second);

// usedPct is (total - available) × 100 / total, with the difference taken as 0 when more is available
// than the total.
DiskInfo make_disk_info(std::string name, std::string mount, std::uint64_t total_bytes, std::uint64_t avail_bytes);

struct ProcessTable {
    std::vector<ProcessInfo> processes; // largest resident memory first, at most MAX_LISTED_PROCESSES
    std::uint64_t count = 0;            // how many were listed before the cut
};

// Builds the listed processes. A process whose resident memory reads as 0 gets the "VmRSS:" figure of
// its status file; one that still has neither memory nor CPU load (a kernel thread) is left out.
ProcessTable process_table(std::vector<ProcessLoad> const& loads, std::uint64_t cpu_cores, ProcReader const& reader);

// Takes the whole snapshot; CPU loads are measured over `pause`.
TaskManagerSnapshot system_snapshot(ProcReader const& reader, std::chrono::milliseconds pause = std::chrono::milliseconds(220));

} // namespace vone::tools
