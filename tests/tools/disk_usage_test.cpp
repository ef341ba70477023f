// Disk-space analysis: buckets, categories, the largest files and what the walk leaves out.
#include "tools/disk_usage.h"

#include "core/test_env.h"

namespace vone::tools {
namespace {

using DiskUsage = test::TempHome;

TEST_F(DiskUsage, BucketsCategoriesAndLargestFiles)
{
    auto const dir = root() / "disque";
    write_file(dir / "clip.MP4", std::string(500, 'v'));
    write_file(dir / "Photos" / "a.jpg", std::string(300, 'p'));
    write_file(dir / "Photos" / "2024" / "b.heic", std::string(200, 'p'));
    write_file(dir / "Archives" / "backup.tar.gz", std::string(100, 'a'));
    write_file(dir / "(Fichiers à la racine)" / "sans-point", std::string(50, 'x'));
    write_file(dir / "Archives" / ".profile", std::string(10, 'x'));
    std::filesystem::create_directories(dir / "Vide" / "encore-vide");
    std::filesystem::create_symlink(dir / "clip.MP4", dir / "lien.mp4");
    std::filesystem::create_directory_symlink(dir / "Photos", dir / "vers-photos");

    auto const report = analyze_disk_usage(dir.string());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->folder_path, dir.string());
    // 1160 = 500 + 300 + 200 + 100 + 50 + 10. The two links are neither followed nor counted.
    EXPECT_EQ(report->total_bytes, 1160u);
    EXPECT_EQ(report->file_count, 6u);
    // The root itself is not counted among the folders.
    EXPECT_EQ(report->dir_count, 6u); // Photos, 2024, Archives, (Fichiers à la racine), Vide, encore-vide

    struct Bucket {
        std::string name, path;
        std::uint64_t bytes;
    };
    // Buckets are sorted by bytes, largest first. Root files share a bucket with the real folder
    // of the same name: 500 + 50 = 550. Archives is 100 + 10 = 110. Vide holds no bytes and gets
    // no bucket.
    std::vector<Bucket> const buckets = {
        { "(Fichiers à la racine)", dir.string(), 550 }, // the root files and the folder of that name
        { "Photos", (dir / "Photos").string(), 500 },
        { "Archives", (dir / "Archives").string(), 110 },
    };
    ASSERT_EQ(report->top_subfolders.size(), buckets.size());
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        SCOPED_TRACE(buckets[i].name);
        EXPECT_EQ(report->top_subfolders[i].name, buckets[i].name);
        EXPECT_EQ(report->top_subfolders[i].bytes, buckets[i].bytes);
        // pct is the bucket's bytes times 100 divided by the total, for example 550 × 100 / 1160.
        EXPECT_DOUBLE_EQ(report->top_subfolders[i].pct, buckets[i].bytes * 100.0 / 1160);
    }
    // The bucket was created by whichever of the two was met first; either way it is one bucket.
    auto const& root_path = report->top_subfolders[0].path;
    EXPECT_TRUE(root_path == dir.string() || root_path == (dir / "(Fichiers à la racine)").string()) << root_path;

    struct Category {
        std::string name;
        std::uint64_t bytes, count;
    };
    // Images are 300 + 200. The upper-case ".MP4" still counts as video. The other files are 50 +
    // 10, from the one without a dot and the dot file.
    std::vector<Category> const categories = {
        { "Photos & Images", 500, 2 },
        { "Vidéos", 500, 1 },
        { "Archives & Coffres", 100, 1 },
        { "Autres fichiers", 60, 2 },
    };
    ASSERT_EQ(report->by_category.size(), categories.size());
    for (auto const& c : categories) {
        SCOPED_TRACE(c.name);
        auto const found = std::find_if(report->by_category.begin(), report->by_category.end(),
            [&](CategoryUsage const& u) { return u.category == c.name; });
        ASSERT_NE(found, report->by_category.end());
        EXPECT_EQ(found->bytes, c.bytes);
        EXPECT_EQ(found->count, c.count);
    }
    // The catch-all category comes last here.
    EXPECT_EQ(report->by_category.back().category, "Autres fichiers");

    // All six files fit under the limit and are sorted by size: 500, 300, 200, 100, 50, 10.
    ASSERT_EQ(report->largest_files.size(), 6u);
    EXPECT_EQ(report->largest_files[0].name, "clip.MP4");
    EXPECT_EQ(report->largest_files[0].ext, "mp4");
    EXPECT_EQ(report->largest_files[0].path, (dir / "clip.MP4").string());
    EXPECT_EQ(report->largest_files[3].ext, "gz");
    EXPECT_EQ(report->largest_files[5].ext, ""); // ".profile": a leading dot is no extension
}

TEST_F(DiskUsage, KeepsTheThirtyLargestAndTheFifteenLargestBuckets)
{
    auto const dir = root() / "disque";
    // Twenty folders holding 100 to 119 bytes each.
    for (int i = 0; i < 20; ++i)
        write_file(dir / ("d" + std::to_string(i)) / "f", std::string(100 + i, 'x'));
    // Twenty root files, one of them empty: the root bucket gets 19 × 50 = 950 bytes, ahead of
    // d19's 119.
    for (int i = 0; i < 20; ++i)
        write_file(dir / ("r" + std::to_string(i)), std::string(i == 0 ? 0 : 50, 'x'));
    auto const report = analyze_disk_usage(dir.string());
    ASSERT_TRUE(report);
    // Twenty-one buckets, of which the fifteen largest are kept.
    ASSERT_EQ(report->top_subfolders.size(), 15u);
    EXPECT_EQ(report->top_subfolders[0].name, "(Fichiers à la racine)"); // 19 × 50 bytes
    EXPECT_EQ(report->top_subfolders[1].name, "d19");
    // The thirty largest are the twenty folder files, 119 down to 100, then ten of the 50-byte
    // root files.
    ASSERT_EQ(report->largest_files.size(), 30u);
    EXPECT_EQ(report->largest_files[0].bytes, 119u);
    EXPECT_EQ(report->largest_files[29].bytes, 50u);
    EXPECT_TRUE(std::is_sorted(report->largest_files.begin(), report->largest_files.end(),
        [](LargeFile const& a, LargeFile const& b) { return a.bytes > b.bytes; }));
}

TEST_F(DiskUsage, EmptyTreesAndPathsThatAreNotFolders)
{
    auto const empty = root() / "vide";
    std::filesystem::create_directories(empty);
    auto const report = analyze_disk_usage(empty.string());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->total_bytes, 0u);
    // A folder with nothing in it gives zeros and empty lists instead of an error.
    EXPECT_EQ(report->dir_count, 0u);
    EXPECT_TRUE(report->top_subfolders.empty() && report->by_category.empty() && report->largest_files.empty());

    write_file(empty / "zero", "");
    auto const zero = analyze_disk_usage(empty.string());
    ASSERT_TRUE(zero);
    // A single empty file still makes a root bucket, with a total of 0 bytes.
    ASSERT_EQ(zero->top_subfolders.size(), 1u);
    EXPECT_EQ(zero->top_subfolders[0].pct, 0.0); // divided by 1, not by 0

    // A missing path and a path to a file give the same "folder does not exist" text.
    for (auto const& path : { (root() / "absent").string(), (empty / "zero").string() }) {
        SCOPED_TRACE(path);
        auto const failed = analyze_disk_usage(path);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().text, "Le dossier sélectionné n’existe pas.");
    }
}

} // namespace
} // namespace vone::tools
