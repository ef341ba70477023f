/*
 * Turns the kernel's text files under a root folder into plain figures. Each public method reads
 * one file through read(), which gives the empty text on any error, and walks it with
 * for_each_line, split_words or split_entry, so a missing or malformed file yields no lines and
 * thus empty or zero results. Figures go through parse_unsigned and value_or(0), so a word that is
 * not a whole number counts as 0. The reader keeps only the root, ending in "/", and the page
 * size, so its methods can be called in any order.
 */
#include "proc_reader.h"

#include "core/c_handle.h"
#include "core/sys.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <unistd.h>

namespace vone::tools {

namespace {

using DirPtr = CHandle<DIR, ::closedir>;

// Only space and tab count as blanks, so a line feed stays inside a word: in a file split whole,
// such as proc/uptime, the last word keeps it.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Calls fn(line) for each line of text, without its line feed.
template <typename Fn>
void for_each_line(std::string_view text, Fn fn)
{
    while (!text.empty()) {
        auto const end = text.find('\n');
        fn(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// Runs of blanks count as one separator, and leading or trailing blanks give no empty word: "
// a\tb " gives "a" and "b".
std::vector<std::string_view> split_words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i]))
            ++i;
        std::size_t const start = i;
        while (i < text.size() && !is_blank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A whole unsigned decimal number; an optional leading "+" is accepted, anything else is refused.
std::optional<std::uint64_t> parse_unsigned(std::string_view text)
{
    // from_chars refuses a "+", so it is removed first; a lone "+" then leaves an empty text,
    // which the check below refuses, and a value beyond 64 bits fails as out of range.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The whole part of a decimal figure such as "2893.202" or "5234.61".
std::uint64_t whole_part(std::string_view text)
{
    // With no dot, find gives npos and the whole text is parsed: "5234.61" gives 5234, "42" gives
    // 42 and "abc" gives 0.
    auto const dot = text.find('.');
    return parse_unsigned(text.substr(0, dot)).value_or(0);
}

// Splits "key<blanks>: value" into its key and value; the value loses the one blank after the colon.
std::optional<std::pair<std::string_view, std::string_view>> split_entry(std::string_view line)
{
    // Only the first colon splits, so colons in the value stay; the key loses the tabs that
    // proc/cpuinfo puts before its colon: "model name\t: X" gives "model name" and "X".
    auto const colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    return std::pair { trim_blanks(line.substr(0, colon)), value };
}

std::uint64_t kib_figure(std::string_view value)
{
    auto const words = split_words(value);
    if (words.empty())
        return 0;
    // "2048 kB" gives 2048 × 1024 = 2097152 bytes.
    return parse_unsigned(words.front()).value_or(0) * 1024;
}

CpuTimes cpu_times_of(std::vector<std::string_view> const& words)
{
    // user nice system idle iowait irq softirq steal; guest time is already part of user time.
    std::uint64_t figures[8] {};
    // words[0] is the "cpu" or "cpuN" label, so figures start at words[1]; missing figures stay 0
    // and any beyond the eighth are ignored.
    for (std::size_t i = 0; i < 8 && i + 1 < words.size(); ++i)
        figures[i] = parse_unsigned(words[i + 1]).value_or(0);
    CpuTimes times;
    for (auto const figure : figures)
        times.total += figure;
    // Example: "cpu 10 2 5 80 3 0 1 0" gives total 101 and busy 101 − 80 − 3 = 18.
    times.busy = times.total - figures[3] - figures[4];
    return times;
}

std::optional<ProcessSample> parse_process_stat(std::uint32_t pid, std::string_view text, std::uint64_t page_size)
{
    // The name sits between the first "(" and the last ")" and may hold blanks and parentheses.
    auto const open = text.find('(');
    auto const close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    auto const fields = split_words(text.substr(close + 1));
    // fields[0] is the state (third field of the line), utime and stime the 14th and 15th,
    // starttime the 22nd and rss the 24th.
    if (fields.size() < 22 || fields[0].size() != 1)
        return std::nullopt;
    ProcessSample sample;
    sample.pid = pid;
    sample.name = std::string(text.substr(open + 1, close - open - 1));
    sample.state = fields[0].front();
    // fields[i] is field i + 3 of the line, hence indices 11, 12, 19 and 21; the size check above
    // guarantees fields[21] exists.
    sample.cpu_ticks = parse_unsigned(fields[11]).value_or(0) + parse_unsigned(fields[12]).value_or(0);
    sample.start_ticks = parse_unsigned(fields[19]).value_or(0);
    // rss counts pages: 300 pages of 4096 bytes give 1228800 bytes.
    sample.resident_bytes = parse_unsigned(fields[21]).value_or(0) * page_size;
    return sample;
}

// Only the first line starting with the prefix counts, with every double quote and carriage return
// dropped: NAME="Some OS" gives Some OS, and a bare "NAME=" gives an empty but present value,
// which stops the fallback in os_release.
std::optional<std::string> release_value(std::string_view text, std::string_view prefix)
{
    std::optional<std::string> found;
    for_each_line(text, [&](std::string_view line) {
        if (found || line.substr(0, prefix.size()) != prefix)
            return;
        std::string value;
        for (char const c : line.substr(prefix.size())) {
            if (c != '"' && c != '\r')
                value += c;
        }
        found = std::move(value);
    });
    return found;
}

// Mount tables write blanks, tabs, line feeds and backslashes in paths as three octal digits.
std::string unescape_mount_field(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash not followed by three octal digits is copied as it is. Example: "\040" gives
        // 0·64 + 4·8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size()) {
            auto const digits = field.substr(i + 1, 3);
            bool const octal = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; });
            if (octal) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

std::uint64_t system_page_size()
{
    long const size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

ProcReader::ProcReader(std::string root, std::uint64_t page_size)
    : m_root(std::move(root))
    , m_page_size(page_size)
{
    // A final slash is added, so root "/tmp/x" gives "/tmp/x/proc/stat" for path("proc/stat"), and
    // an empty root becomes "/".
    if (m_root.empty() || m_root.back() != '/')
        m_root += '/';
}

std::string ProcReader::path(std::string_view relative) const { return m_root + std::string(relative); }

std::string ProcReader::read(std::string_view relative) const
{
    auto text = sys::read_file(path(relative));
    return text ? std::move(text).value() : std::string();
}

std::vector<CpuInfo> ProcReader::cpus() const
{
    std::vector<CpuInfo> cpus;
    // Keys before the first "processor" line are ignored; each "processor" line opens an entry
    // that later keys fill. An unparsable number falls back to the entry's index, as size − 1 is
    // taken after the push.
    for_each_line(read("proc/cpuinfo"), [&](std::string_view line) {
        auto const entry = split_entry(line);
        if (!entry)
            return;
        auto const& [key, value] = *entry;
        if (key == "processor") {
            cpus.push_back(CpuInfo {});
            cpus.back().processor = static_cast<std::uint32_t>(parse_unsigned(trim_blanks(value)).value_or(cpus.size() - 1));
        } else if (cpus.empty()) {
            return;
        } else if (key == "model name") {
            cpus.back().brand = std::string(value);
        } else if (key == "cpu MHz") {
            cpus.back().frequency_mhz = whole_part(trim_blanks(value));
        }
    });
    return cpus;
}

CpuTimesSample ProcReader::cpu_times() const
{
    CpuTimesSample sample;
    for_each_line(read("proc/stat"), [&](std::string_view line) {
        // "cpu3 …" goes to per_cpu[3]; a label whose rest is not a number is skipped, and a
        // repeated label overwrites the earlier figures.
        if (line.substr(0, 3) != "cpu")
            return;
        auto const words = split_words(line);
        if (words.empty())
            return;
        if (words[0] == "cpu") {
            sample.overall = cpu_times_of(words);
        } else if (auto const number = parse_unsigned(words[0].substr(3))) {
            sample.per_cpu[static_cast<std::uint32_t>(*number)] = cpu_times_of(words);
        }
    });
    return sample;
}

MemoryInfo ProcReader::memory() const
{
    MemoryInfo memory;
    for_each_line(read("proc/meminfo"), [&](std::string_view line) {
        auto const entry = split_entry(line);
        if (!entry)
            return;
        if (entry->first == "MemTotal")
            memory.total_bytes = kib_figure(entry->second);
        else if (entry->first == "MemAvailable")
            memory.available_bytes = kib_figure(entry->second);
    });
    return memory;
}

std::uint64_t ProcReader::uptime_seconds() const
{
    auto const text = read("proc/uptime");
    auto const words = split_words(text);
    return words.empty() ? 0 : whole_part(words.front());
}

std::vector<ProcessSample> ProcReader::processes() const
{
    std::vector<ProcessSample> processes;
    DirPtr dir(::opendir(path("proc").c_str()));
    if (!dir)
        return processes;
    while (auto const* entry = ::readdir(dir.get())) {
        auto const pid = parse_unsigned(entry->d_name);
        // Names such as "self" or "." fail to parse; the "+" test refuses names accepted only
        // through parse_unsigned's leading-"+" rule.
        if (!pid || *pid == 0 || *pid > 0xffffffffULL || entry->d_name[0] == '+')
            continue;
        auto const number = std::to_string(*pid);
        // A process that ended after readdir leaves an empty read, which parse_process_stat
        // refuses.
        if (auto sample = parse_process_stat(static_cast<std::uint32_t>(*pid), read("proc/" + number + "/stat"), m_page_size))
            processes.push_back(std::move(*sample));
    }
    return processes;
}

std::uint64_t ProcReader::status_resident_bytes(std::uint32_t pid) const
{
    std::uint64_t bytes = 0;
    bool found = false;
    for_each_line(read("proc/" + std::to_string(pid) + "/status"), [&](std::string_view line) {
        constexpr std::string_view prefix = "VmRSS:";
        // Only the first VmRSS line counts: "VmRSS:  1234 kB" gives 1263616 bytes.
        if (found || line.substr(0, prefix.size()) != prefix)
            return;
        found = true;
        auto const words = split_words(line.substr(prefix.size()));
        if (!words.empty())
            bytes = parse_unsigned(words.front()).value_or(0) * 1024;
    });
    return bytes;
}

OsRelease ProcReader::os_release() const
{
    auto const os_release = read("etc/os-release");
    auto const lsb_release = read("etc/lsb-release");
    OsRelease release;
    // Name and version fall back to lsb-release separately, so they may come from different files.
    if (auto name = release_value(os_release, "NAME="))
        release.name = std::move(*name);
    else if (auto id = release_value(lsb_release, "DISTRIB_ID="))
        release.name = std::move(*id);
    if (auto version = release_value(os_release, "VERSION_ID="))
        release.version = std::move(*version);
    else if (auto number = release_value(lsb_release, "DISTRIB_RELEASE="))
        release.version = std::move(*number);
    return release;
}

std::vector<MountEntry> ProcReader::mounts() const
{
    std::vector<MountEntry> mounts;
    for_each_line(read("proc/mounts"), [&](std::string_view line) {
        // Only the first three words are used; the two paths are unescaped and the type is kept as
        // written.
        auto const words = split_words(line);
        if (words.size() < 3)
            return;
        mounts.push_back(MountEntry { unescape_mount_field(words[0]), unescape_mount_field(words[1]), std::string(words[2]) });
    });
    return mounts;
}

} // namespace vone::tools
