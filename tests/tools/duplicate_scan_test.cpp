// Duplicate scan: grouping by length and digest, the order of the groups, and what the walk leaves out.
#include "tools/duplicate_scan.h"

#include "core/test_env.h"

#include <map>
#include <set>
#include <sys/stat.h>

namespace vone::tools {
namespace {

using DuplicateScan = test::TempHome;

std::vector<std::string> names_of(DuplicateGroup const& group)
{
    std::vector<std::string> names;
    for (auto const& file : group.files)
        names.push_back(file.name);
    std::sort(names.begin(), names.end()); // walk order is the system's listing order
    return names;
}

TEST_F(DuplicateScan, GroupsOrderedByTheSpaceTheyWouldFree)
{
    auto const dir = root() / "scan";
    std::string const small(1000, 's');
    std::string const large(4000, 'L');
    write_file(dir / "s1", small);
    write_file(dir / "s2", small);
    write_file(dir / "deep" / "er" / "s3", small);
    write_file(dir / "l1", large);
    write_file(dir / "l2", large);
    write_file(dir / "same-length-a", std::string(1000, 'x') + "");
    write_file(dir / "same-length-b", std::string(999, 'x') + "y");
    write_file(dir / "empty1", "");
    write_file(dir / "empty2", "");
    std::filesystem::create_symlink(dir / "l1", dir / "link-to-l1");

    auto const report = scan_duplicates(dir.string(), true);
    EXPECT_EQ(report.folder_path, dir.string());
    EXPECT_EQ(report.scanned_files, 9u);
    EXPECT_EQ(report.total_bytes, 5 * 1000u + 2 * 4000u);
    EXPECT_EQ(report.reclaimable_bytes, 6000u);
    ASSERT_EQ(report.groups.size(), 2u);
    EXPECT_EQ(report.groups[0].size, 4000u);
    EXPECT_EQ(names_of(report.groups[0]), (std::vector<std::string> { "l1", "l2" }));
    EXPECT_EQ(report.groups[1].size, 1000u);
    EXPECT_EQ(names_of(report.groups[1]), (std::vector<std::string> { "s1", "s2", "s3" }));
    // SHA-256 of 4000 "L" bytes, first 16 digits.
    EXPECT_EQ(report.groups[0].hash, sha256_file_hex((dir / "l1").string())->substr(0, 16));
    EXPECT_EQ(report.groups[0].hash.size(), 16u);

    auto const shallow = scan_duplicates(dir.string(), false);
    EXPECT_EQ(shallow.scanned_files, 8u);
    ASSERT_EQ(shallow.groups.size(), 2u);
    EXPECT_EQ(shallow.reclaimable_bytes, 5000u);
}

TEST_F(DuplicateScan, KnownDigestAndHardLinks)
{
    auto const dir = root() / "scan";
    write_file(dir / "abc", "abc");
    std::filesystem::create_hard_link(dir / "abc", dir / "abc-link");
    // FIPS 180-2, appendix B.1.
    EXPECT_EQ(sha256_file_hex((dir / "abc").string()),
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_file_hex((dir / "absent").string()), std::nullopt);

    auto const report = scan_duplicates(dir.string(), false);
    ASSERT_EQ(report.groups.size(), 1u);
    EXPECT_EQ(report.groups[0].hash, "ba7816bf8f01cfea");
}

TEST_F(DuplicateScan, WhatCannotBeReadIsLeftOutQuietly)
{
    auto const missing = scan_duplicates((root() / "absent").string(), true);
    EXPECT_EQ(missing.scanned_files, 0u);
    EXPECT_TRUE(missing.groups.empty());

    write_file(root() / "seul.txt", "x");
    EXPECT_EQ(scan_duplicates((root() / "seul.txt").string(), true).scanned_files, 1u);

    // A folder that links back to its parent is not walked into: the scan ends.
    auto const dir = root() / "boucle";
    write_file(dir / "a", "pareil");
    write_file(dir / "b", "pareil");
    std::filesystem::create_directory_symlink(dir, dir / "retour");
    auto const looped = scan_duplicates(dir.string(), true);
    EXPECT_EQ(looped.scanned_files, 2u);
    ASSERT_EQ(looped.groups.size(), 1u);
    EXPECT_EQ(looped.groups[0].files.size(), 2u);

    // A start that is itself a link to a folder is followed.
    std::filesystem::create_directory_symlink(dir, root() / "vers-boucle");
    EXPECT_EQ(scan_duplicates((root() / "vers-boucle").string(), true).scanned_files, 2u);
}

// Files longer than the first bytes compared up front, which share their length and start: each group
// holds exactly the files of equal contents, found by comparison or, after several rounds of files that
// all differ, by digest; many copies are compared in several batches; the hash is the contents' digest.
TEST_F(DuplicateScan, FilesSharingLengthAndStartAreToldApartByTheirWholeContents)
{
    auto const dir = root() / "longs";
    auto const pattern = [](std::size_t size, unsigned seed) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + seed * 7) % 251);
        return bytes;
    };
    auto const changed_at = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
        return bytes;
    };
    std::string const base = pattern(20000, 1);
    std::string const big = pattern(300 * 1024, 2); // longer than one comparison block
    std::map<std::string, std::string> files {
        { "a1", base }, { "a2", base }, { "a3", base },
        { "end", changed_at(base, base.size() - 1) },
        { "mid1", changed_at(base, 9000) }, { "mid2", changed_at(base, 9000) },
        { "big1", big }, { "big2", big }, { "big-late", changed_at(big, 200 * 1024) },
    };
    // Seven files of one length and start that all differ further on, and a pair among them late in the
    // walk: they outlast the rounds of comparison and are told apart by their digests.
    std::string const tail = pattern(9000, 3);
    for (int i = 0; i < 7; ++i)
        files["t" + std::to_string(i)] = changed_at(tail, 5000 + static_cast<std::size_t>(i));
    files["t-twin"] = files["t6"];
    // More copies than are compared at once.
    std::string const many = pattern(5000, 4);
    for (int i = 0; i < 40; ++i)
        files["m" + std::to_string(i)] = many;
    for (auto const& [name, bytes] : files)
        write_file(dir / name, bytes);

    std::map<std::string, std::vector<std::string>> expected; // contents → names
    for (auto const& [name, bytes] : files)
        expected[bytes].push_back(name);
    std::set<std::vector<std::string>> expected_groups;
    for (auto const& [bytes, names] : expected) {
        if (names.size() >= 2)
            expected_groups.insert(names);
    }

    auto const report = scan_duplicates(dir.string(), false);
    std::set<std::vector<std::string>> groups;
    for (auto const& group : report.groups) {
        groups.insert(names_of(group));
        EXPECT_EQ(group.hash, sha256_file_hex(group.files.front().path)->substr(0, 16));
        for (auto const& file : group.files)
            EXPECT_EQ(files.at(file.name), files.at(group.files.front().name)) << file.name;
    }
    EXPECT_EQ(groups, expected_groups);
    for (std::size_t i = 1; i < report.groups.size(); ++i) {
        auto const saving = [](DuplicateGroup const& g) { return g.size * (g.files.size() - 1); };
        EXPECT_GE(saving(report.groups[i - 1]), saving(report.groups[i]));
    }
}

TEST_F(DuplicateScan, StopsAfterFifteenThousandFiles)
{
    auto const dir = root() / "beaucoup";
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 15010; ++i)
        std::ofstream(dir / std::to_string(i)) << (i < 2 ? "" : "x");
    auto const report = scan_duplicates(dir.string(), false);
    EXPECT_EQ(report.scanned_files, 15000u);
    ASSERT_EQ(report.groups.size(), 1u);
    EXPECT_LE(report.groups[0].files.size(), 15000u);
}

} // namespace
} // namespace vone::tools
