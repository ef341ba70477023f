/*
 * Gathers the home screen's machine summary: host and user names from the system and environment,
 * and the OS label, CPU model, core count, memory and uptime from a ProcReader. Host and user
 * names fall back to fixed texts when missing or not valid UTF-8. trim_white_space decodes UTF-8
 * by hand to strip Unicode white space from both ends of the CPU brand. system_summary leaves
 * app_data_bytes and app_data_files at zero.
 */
#include "system_info.h"

#include "core/text_encoding.h"
#include "texts.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace vone::tools {

namespace {

bool is_white_space(char32_t c)
{
    // The Unicode White_Space code points: tab through carriage return, space, next line, no-break
    // space and the wider Unicode spaces and separators.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at text[0] and its length, or nothing when the bytes are not UTF-8.
std::optional<std::pair<char32_t, std::size_t>> decode_first(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    auto const lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4.
    // A continuation byte or 0xF8 and above gives 0, and decoding stops.
    std::size_t const length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > text.size() || !core::is_valid_utf8(text.substr(0, length)))
        return std::nullopt;
    // 0x7F >> length keeps the lead byte's payload bits. Example: E2 80 AF gives 0xE2 & 0x0F = 2,
    // then (2 << 6) | 0x00 = 0x80, then (0x80 << 6) | 0x2F = 0x202F.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return std::pair { c, length };
}

std::string trim_white_space(std::string_view text)
{
    // Stops at the first character that is not white space or at bytes that do not decode, which
    // are then kept.
    while (auto const first = decode_first(text)) {
        if (!is_white_space(first->first))
            break;
        text.remove_prefix(first->second);
    }
    while (!text.empty()) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = text.size() - 1;
        // At most three steps back, since no UTF-8 character is longer than four bytes.
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        auto const last = decode_first(text.substr(start));
        // The tail stays when its bytes do not decode to one character ending exactly at the end,
        // such as a stray continuation byte.
        if (!last || start + last->second != text.size() || !is_white_space(last->first))
            break;
        text.remove_suffix(last->second);
    }
    return std::string(text);
}

std::optional<std::string> utf8_env(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !core::is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

} // namespace

void to_json(nlohmann::ordered_json& j, SystemSummary const& s)
{
    j = nlohmann::ordered_json {
        { "hostname", s.hostname },
        { "username", s.username },
        { "platform", s.platform },
        { "cpuModel", s.cpu_model },
        { "cpuCores", s.cpu_cores },
        { "totalMem", s.total_mem },
        { "usedMem", s.used_mem },
        { "memPct", s.mem_pct },
        { "uptimeSec", s.uptime_sec },
        { "appDataBytes", s.app_data_bytes },
        { "appDataFiles", s.app_data_files },
    };
}

std::string host_name()
{
    char name[HOST_NAME_MAX + 1] {};
    // One byte less than the buffer is passed, so the zeroed last byte stays a terminator even if
    // the name is cut short.
    if (::gethostname(name, sizeof name - 1) != 0 || !core::is_valid_utf8(name))
        return std::string(texts::DEFAULT_HOST_NAME);
    return name;
}

std::string user_name()
{
    if (auto name = utf8_env("USERNAME"))
        return std::move(*name);
    if (auto name = utf8_env("USER"))
        return std::move(*name);
    return std::string(texts::DEFAULT_USER_NAME);
}

std::string platform_label(OsRelease const& release) { return release.name + " " + release.version; }

std::string cpu_model(std::vector<CpuInfo> const& cpus)
{
    if (cpus.empty())
        return std::string(texts::DEFAULT_CPU_MODEL);
    return trim_white_space(cpus.front().brand);
}

MemoryFigures memory_figures(MemoryInfo const& memory)
{
    MemoryFigures figures;
    figures.total = memory.total_bytes;
    // Used is 0 rather than wrapping when available is not below total.
    figures.used = memory.available_bytes < memory.total_bytes ? memory.total_bytes - memory.available_bytes : 0;
    if (figures.total != 0)
        figures.percent = figures.used * 100 / figures.total;
    return figures;
}

SystemSummary system_summary(ProcReader const& reader)
{
    auto const cpus = reader.cpus();
    auto const memory = memory_figures(reader.memory());
    SystemSummary summary;
    summary.hostname = host_name();
    summary.username = user_name();
    summary.platform = platform_label(reader.os_release());
    summary.cpu_model = cpu_model(cpus);
    // Can be 0 here, unlike the task manager's count, which is held at least 1.
    summary.cpu_cores = cpus.size();
    summary.total_mem = memory.total;
    summary.used_mem = memory.used;
    summary.mem_pct = memory.percent;
    summary.uptime_sec = reader.uptime_seconds();
    return summary;
}

} // namespace vone::tools
