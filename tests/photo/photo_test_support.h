// Small builders of image files and EXIF blocks for the photo tests, byte by byte.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vone::test {

inline void put16(std::string& out, std::uint32_t v, bool big)
{
    if (big) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    } else {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
}

inline void put32(std::string& out, std::uint32_t v, bool big)
{
    if (big) {
        put16(out, v >> 16, true);
        put16(out, v & 0xFFFF, true);
    } else {
        put16(out, v & 0xFFFF, false);
        put16(out, v >> 16, false);
    }
}

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};

// A TIFF-structured block: header, IFD0 at 8, then an optional EXIF directory, then the data area,
// whose offsets the entries name directly.
struct ExifBuilder {
    bool big = false;
    std::vector<TiffEntry> ifd0;
    std::vector<TiffEntry> exif;
    std::string data; // appended after the directories; offsets in entries are absolute

    std::uint32_t directories_end() const
    {
        std::uint32_t size = 8 + 2 + 12 * std::uint32_t(ifd0.size() + (exif.empty() ? 0 : 1)) + 4;
        if (!exif.empty())
            size += 2 + 12 * std::uint32_t(exif.size()) + 4;
        return size;
    }

    // Adds bytes to the data area and gives their absolute offset.
    std::uint32_t add_data(std::string const& bytes)
    {
        std::uint32_t const at = directories_end() + std::uint32_t(data.size());
        data += bytes;
        return at;
    }

    std::string rational(std::uint32_t n, std::uint32_t d) const
    {
        std::string out;
        put32(out, n, big);
        put32(out, d, big);
        return out;
    }

    std::string build() const
    {
        std::string out = big ? "MM" : "II";
        put16(out, 42, big);
        put32(out, 8, big);
        auto ifd0_entries = ifd0;
        std::uint32_t const exif_at = 8 + 2 + 12 * std::uint32_t(ifd0.size() + 1) + 4;
        if (!exif.empty())
            ifd0_entries.push_back({ 0x8769, 4, 1, exif_at });
        auto write_dir = [&](std::vector<TiffEntry> const& entries) {
            put16(out, std::uint32_t(entries.size()), big);
            for (auto const& e : entries) {
                put16(out, e.tag, big);
                put16(out, e.type, big);
                put32(out, e.count, big);
                // Short values sit in the first two bytes of the value field.
                if (e.type == 3 && e.count == 1) {
                    put16(out, e.value, big);
                    put16(out, 0, big);
                } else {
                    put32(out, e.value, big);
                }
            }
            put32(out, 0, big);
        };
        write_dir(ifd0_entries);
        if (!exif.empty())
            write_dir(exif);
        return out + data;
    }
};

// A JPEG file: SOI, the given segments (code and payload), a frame header of w × h, then EOI.
inline std::string jpeg_with_segments(std::vector<std::pair<int, std::string>> const& segments, std::uint32_t w = 8, std::uint32_t h = 8)
{
    std::string out = "\xFF\xD8";
    for (auto const& [code, payload] : segments) {
        out.push_back('\xFF');
        out.push_back(static_cast<char>(code));
        put16(out, std::uint32_t(payload.size() + 2), true);
        out += payload;
    }
    std::string frame;
    frame.push_back(8);
    put16(frame, h, true);
    put16(frame, w, true);
    frame += std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    out += "\xFF\xC0";
    put16(out, std::uint32_t(frame.size() + 2), true);
    out += frame;
    out += "\xFF\xD9";
    return out;
}

inline void write_bytes(std::filesystem::path const& path, std::string const& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a peer program through the shell with a fixed command line built by the test itself.
inline int run_peer(std::string const& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

inline std::string peer_output(std::string const& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    while (auto n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vone-photo-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

} // namespace vone::test
