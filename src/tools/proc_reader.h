// Reads the kernel's system and process files under a root folder ("/" in the program, a small tree
// of sample files in tests) and turns them into plain figures. Nothing here fails: a file that is
// missing or cannot be parsed gives empty or zero values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vone::tools {

struct CpuInfo {
    std::uint32_t processor = 0; // the kernel's number for the CPU, as in the "cpuN" lines of proc/stat
    std::string brand;           // the "model name" entry as written, blanks included
    std::uint64_t frequency_mhz = 0;
};

// Cumulated clock ticks of one CPU, or of all of them, since boot.
struct CpuTimes {
    std::uint64_t busy = 0; // ticks spent neither idle nor waiting for I/O
    std::uint64_t total = 0;
};

struct CpuTimesSample {
    std::optional<CpuTimes> overall;
    std::map<std::uint32_t, CpuTimes> per_cpu; // by processor number
};

struct MemoryInfo {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
};

struct ProcessSample {
    std::uint32_t pid = 0;
    std::string name;                 // the kernel's short command name, raw bytes
    char state = 0;                   // the state letter of proc/<pid>/stat
    std::uint64_t cpu_ticks = 0;      // user and system time
    std::uint64_t start_ticks = 0;    // start time after boot: tells a reused process id apart
    std::uint64_t resident_bytes = 0; // 0 for kernel threads
};

struct OsRelease {
    std::string name;    // empty when unknown
    std::string version; // empty when unknown
};

struct MountEntry {
    std::string device;
    std::string mount_point;
    std::string fs_type;
};

std::uint64_t system_page_size();

class ProcReader {
public:
    // root holds the folders "proc" and "etc"; page_size converts resident pages to bytes.
    explicit ProcReader(std::string root = "/", std::uint64_t page_size = system_page_size());

    std::vector<CpuInfo> cpus() const;
    CpuTimesSample cpu_times() const;
    MemoryInfo memory() const;
    std::uint64_t uptime_seconds() const;
    // Every process, in the order of the process folder; a process that ends while it is read is skipped.
    std::vector<ProcessSample> processes() const;
    // The "VmRSS:" figure of proc/<pid>/status in bytes, 0 when the file or the line is missing.
    std::uint64_t status_resident_bytes(std::uint32_t pid) const;
    OsRelease os_release() const;
    std::vector<MountEntry> mounts() const;

private:
    std::string path(std::string_view relative) const;
    std::string read(std::string_view relative) const;

    std::string m_root;
    std::uint64_t m_page_size;
};

} // namespace vone::tools
