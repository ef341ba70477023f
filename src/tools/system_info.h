// The machine summary of the home screen, and the values it shares with the task manager: host and
// user names, operating system, CPU model and memory.
#pragma once

#include "proc_reader.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vone::tools {

struct MemoryFigures {
    std::uint64_t total = 0;
    std::uint64_t used = 0; // total minus available, never below 0
    std::uint64_t percent = 0;
};

struct SystemSummary {
    std::string hostname;
    std::string username;
    std::string platform;
    std::string cpu_model;
    std::uint64_t cpu_cores = 0;
    std::uint64_t total_mem = 0;
    std::uint64_t used_mem = 0;
    std::uint64_t mem_pct = 0;
    std::uint64_t uptime_sec = 0;
    std::uint64_t app_data_bytes = 0;
    std::uint64_t app_data_files = 0;
};
void to_json(nlohmann::ordered_json& j, SystemSummary const& s);

// The system's host name when it is valid UTF-8, else "Mon ordinateur".
std::string host_name();
// USERNAME, else USER (each only when set and valid UTF-8), else "Utilisateur".
std::string user_name();
// "{name} {version}", each part empty when unknown.
std::string platform_label(OsRelease const& release);
// The first CPU's brand without surrounding white space; "Processeur" when there is no CPU.
std::string cpu_model(std::vector<CpuInfo> const& cpus);
MemoryFigures memory_figures(MemoryInfo const& memory);

SystemSummary system_summary(ProcReader const& reader);

} // namespace vone::tools
