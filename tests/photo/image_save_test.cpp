/*
 * Checks the photo library's pure helpers directly, without the command runner: output format
 * lookup, the guard against writing into system folders, the order of batch resize rules, numbered
 * output names, atomic saving, thumbnail cache keys and the disk list read from a mounts table.
 * The table tests run every case and tag each failure with its input. FreeNames and Saving use
 * TempDir, so files and reservations made under root() are gone after each test.
 */
#include "photo_test_support.h"

#include "photo/explorer_roots.h"
#include "photo/image_codec.h"
#include "photo/image_save.h"
#include "photo/photo_batch.h"
#include "photo/thumbnails.h"

#include "core/ascii_text.h"
#include "core/path_parts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vone::photo;
using namespace vone::test;

namespace {

using Size = std::optional<std::uint64_t>;

// Builds a job carrying only the four resize fields; an empty optional means that rule is not set
// at all, which differs from a set zero.
PhotoBatchJob rules(Size max_edge, Size exact_width, Size exact_height, Size scale_pct)
{
    PhotoBatchJob job;
    job.max_edge = max_edge;
    job.exact_width = exact_width;
    job.exact_height = exact_height;
    job.scale_pct = scale_pct;
    return job;
}

// Lookup ignores case for extensions and MIME types alike, but only the listed MIME spellings
// match, so "image/jpg" is refused.
TEST(OutputFormats, LookupByExtensionOrMimeType)
{
    struct Case {
        std::string text;
        std::optional<OutputFormat> format;
    } const cases[] = {
        { "PNG", OutputFormat::Png }, { "image/PNG", OutputFormat::Png }, { "png", OutputFormat::Png },
        { "jpg", OutputFormat::Jpeg }, { "JPEG", OutputFormat::Jpeg }, { "image/jpeg", OutputFormat::Jpeg },
        { "bmp", OutputFormat::Bmp }, { "image/bmp", OutputFormat::Bmp }, { "tif", OutputFormat::Tiff },
        { "TIFF", OutputFormat::Tiff }, { "image/tiff", OutputFormat::Tiff }, { "ico", OutputFormat::Ico },
        { "image/x-icon", OutputFormat::Ico }, { "tga", OutputFormat::Tga }, { "image/x-tga", OutputFormat::Tga },
        { "webp", std::nullopt }, { "GIF", std::nullopt }, { "", std::nullopt }, { "image/jpg", std::nullopt },
    };
    for (auto const& c : cases) {
        auto const format = image_format_for_ext(c.text);
        if (c.format) {
            ASSERT_TRUE(format) << c.text;
            EXPECT_EQ(*format, *c.format) << c.text;
        } else {
            ASSERT_FALSE(format) << c.text;
            // The error quotes the input lower-cased, so "GIF" is reported as "gif".
            EXPECT_EQ(format.error().text, "Format natif non supporté par le moteur maison : " + vone::core::ascii_lower(c.text));
        }
    }
    // WebP is known only when the caller passes WebpOutput::Accepted; the plain lookup above
    // refuses "webp".
    EXPECT_EQ(*image_format_for_ext("image/WEBP", WebpOutput::Accepted), OutputFormat::Webp);
}

// Folder names match in any case and as whole components, so "/var/rooted" is allowed while
// "/var/root/x" is not; Windows-style segments are refused anywhere in the path.
TEST(OutputGuard, SystemFoldersAreRefused)
{
    struct Case {
        std::string path;
        bool refused;
    } const cases[] = {
        { "/etc/x.png", true },
        { "/USR/share/x.png", true },
        { "/bin/x", true },
        { "/sbin/x", true },
        { "/System/x", true },
        { "/var/root/x", true },
        { "/home/u/C:\\Windows\\x.png", true },
        { "/home/u/c:/windows/x.png", true },
        { "/home/u/x:\\Program Files (x86)/x.png", true },
        { "/data/System32/x.png", true },
        { "/tmp/../etc/passwd", true },       // the guard also reads the path once resolved
        { "/home/u/./../../usr/x", true },
        { std::string("/home/u/x.png\0/etc", 18), true },
        { "/home/u/Images/x.png", false },
        { "/etc", false },                      // the folder name alone is not a path inside it
        { "relative/etc/x.png", false },
        { "/var/rooted/x", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_protected_output_path(c.path), c.refused) << c.path;
    // Lexical normalisation: "." segments vanish and "b/.." cancels out, giving "a/c".
    EXPECT_EQ(lexically_normal("a/./b/../c"), "a/c");
    // ".." at the root has nothing to climb and is dropped; the trailing slash is kept.
    EXPECT_EQ(lexically_normal("/../../etc/"), "/etc/");
    // A leading ".." of a relative path cannot be resolved and stays.
    EXPECT_EQ(lexically_normal("../x"), "../x");
}

// Rule order: exact width and height beat scale, scale beats max edge, and the result is an empty
// optional when the image keeps its size.
TEST(BatchRules, ResizeRuleOrder)
{
    struct Case {
        char const* name;
        PhotoBatchJob job;
        std::uint32_t w, h;
        std::optional<PixelSize> size;
    } const cases[] = {
        { "exact", rules({}, 800, 600, 50), 4000, 3000, PixelSize { 800, 600 } },
        { "exact with a zero", rules(100, 800, 0, {}), 4000, 3000, std::nullopt },
        { "exact width alone", rules(1000, 800, {}, {}), 4000, 3000, PixelSize { 1000, 750 } },
        { "scale", rules(10, {}, {}, 50), 4000, 3000, PixelSize { 2000, 1500 } },
        { "scale floor 16", rules({}, {}, {}, 1), 1000, 800, PixelSize { 16, 16 } },
        { "scale 100", rules(10, {}, {}, 100), 4000, 3000, std::nullopt },
        { "scale 0", rules({}, {}, {}, 0), 4000, 3000, std::nullopt },
        { "scale up", rules({}, {}, {}, 250), 100, 80, PixelSize { 250, 200 } },
        { "max edge", rules(1000, {}, {}, {}), 4000, 3000, PixelSize { 1000, 750 } },
        { "max edge upright", rules(1000, {}, {}, {}), 3000, 4000, PixelSize { 750, 1000 } },
        { "max edge small", rules(1000, {}, {}, {}), 800, 600, std::nullopt },
        { "max edge 0", rules(0, {}, {}, {}), 800, 600, std::nullopt },
        { "nothing", rules({}, {}, {}, {}), 800, 600, std::nullopt },
    };
    // A value is expected for every row; its inner optional is the size, or empty for "no resize".
    for (auto const& c : cases) {
        auto const size = batch_target_size(c.job, c.w, c.h);
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(*size, c.size) << c.name;
    }
    // Each job overflows the allowed output: 20000 wide, a scale of 4294967295 percent, or 16384
    // by 16384.
    for (PhotoBatchJob const& job : { rules({}, 20000, 10, {}),
             rules({}, {}, {}, 4294967295u), rules({}, 16384, 16384, {}) }) {
        auto const size = batch_target_size(job, 4000, 3000);
        ASSERT_FALSE(size);
        EXPECT_EQ(size.error().text, "Redimensionnement impossible : dimensions de sortie trop grandes");
    }
}

class FreeNames : public TempDir { };

// Each call creates the file it returns, so the next call sees the name taken and moves on to the
// next number.
TEST_F(FreeNames, NumberedNamesAreReservedOneByOne)
{
    auto const dest = (root() / "a.jpg").string();
    auto first = choose_output_path(dest, false);
    EXPECT_EQ(first.path, dest); // free: the name itself, now held by an empty file
    EXPECT_TRUE(first.reserved);
    // "a.jpg" now exists as the reserved empty file, so the suffix goes before the extension:
    // a_1.jpg.
    EXPECT_EQ(choose_output_path(dest, false).path, (root() / "a_1.jpg").string());
    EXPECT_EQ(choose_output_path(dest, false).path, (root() / "a_2.jpg").string());
    // With overwrite allowed the destination comes back unchanged, even though it exists.
    EXPECT_EQ(choose_output_path(dest, true).path, dest);
    write_bytes(root() / "a", "x");
    // A name without an extension gets the suffix at its end.
    EXPECT_EQ(choose_output_path((root() / "a").string(), false).path, (root() / "a_1").string());
    write_bytes(root() / ".jpg", "x");
    // A name that starts with its only dot has no extension, so ".jpg" becomes ".jpg_1".
    EXPECT_EQ(choose_output_path((root() / ".jpg").string(), false).path, (root() / ".jpg_1").string());
    write_bytes(root() / "b.\xff", "x");
    // The extension made of the byte 0xFF is dropped from the numbered name, leaving "b_1".
    EXPECT_EQ(choose_output_path((root() / "b.\xff").string(), false).path, (root() / "b_1").string());

    // All 999 taken: the destination itself is replaced.
    write_bytes(root() / "full.png", "x");
    for (int n = 1; n <= 999; ++n)
        write_bytes(root() / ("full_" + std::to_string(n) + ".png"), "x");
    // When the base name and suffixes 1 to 999 all exist, the destination itself is returned and
    // reserved is false.
    auto const full = choose_output_path((root() / "full.png").string(), false);
    EXPECT_EQ(full.path, (root() / "full.png").string());
    EXPECT_FALSE(full.reserved);
}

class Saving : public TempDir { };

// Missing parent folders are created, an overwrite keeps the file's permission bits, and failures
// leave the folder as it was.
TEST_F(Saving, AtomicWriteKeepsModeAndCreatesFolders)
{
    Image image = Image::blank(4, 2, 4, 8);
    auto const path = (root() / "new" / "deep" / "x.png").string();
    // The returned size is the byte count written, checked against the file on disk.
    auto const size = save_image_to_path(image, path, OutputFormat::Png, 92);
    ASSERT_TRUE(size) << size.error().text;
    EXPECT_EQ(*size, std::filesystem::file_size(path));

    // Mode 0640 is set before the second save, which writes TGA over the PNG; the mode must
    // survive the replacement.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(save_image_to_path(image, path, OutputFormat::Tga, 92));
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A failed encoding leaves the existing file as it was, and no temporary file behind.
    std::string const before = read_bytes(path);
    // A width of zero makes encoding fail before any rename, so the old bytes must still be there.
    Image empty;
    empty.width = 0;
    auto const failed = save_image_to_path(empty, path, OutputFormat::Png, 92);
    EXPECT_FALSE(failed);
    EXPECT_EQ(read_bytes(path), before);
    // Exactly one entry remains in the folder: x.png, with no leftover temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root() / "new" / "deep"), {}), 1);

    auto const refused = save_image_to_path(image, "/etc/vone-photo-test.png", OutputFormat::Png, 92);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Écriture bloquée dans un dossier système protégé.");
    write_bytes(root() / "ro" / "keep", "");
    ASSERT_EQ(::chmod((root() / "ro").c_str(), 0500), 0);
    // Root ignores the 0500 folder mode, so the denied case is checked only for other users; the
    // mode is restored afterwards so TempDir can remove the folder.
    if (::geteuid() != 0) {
        auto const denied = save_image_to_path(image, (root() / "ro" / "x.png").string(), OutputFormat::Png, 92);
        ASSERT_FALSE(denied);
        EXPECT_TRUE(denied.error().text.starts_with("Création impossible : Permission denied")) << denied.error().text;
    }
    ::chmod((root() / "ro").c_str(), 0700);
}

// The cache key must be the SHA-256 hex digest of the path followed by the file size, modification
// time and thumbnail edge, matching sha256sum byte for byte.
TEST(ThumbnailKey, Sha256OfPathSizeTimeAndEdge)
{
    // The digest of "/a" followed by 8 + 8 + 4 little-endian bytes, as computed by a peer.
    std::string message = "/a";
    // The pairs (5, 0) and (7, 0) form the two 8-byte values and 280 the 4-byte edge, matching the
    // call on "/a", 5, 7, 280 below.
    put32(message, 5, false);
    put32(message, 0, false);
    put32(message, 7, false);
    put32(message, 0, false);
    put32(message, 280, false);
    char name[] = "/tmp/vone-key-XXXXXX";
    int const fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    ::close(fd);
    // sha256sum prints the 64 hex digits first, then the file name; only the digits are kept.
    std::string const peer = peer_output(std::string("sha256sum ") + name).substr(0, 64);
    ::unlink(name);
    EXPECT_EQ(thumbnail_cache_key("/a", 5, 7, 280), peer);
    // Changing only the edge by one changes the key, so each thumbnail size has its own cache
    // entry.
    EXPECT_NE(thumbnail_cache_key("/a", 5, 7, 281), peer);
    // TGA is decoded to build a thumbnail, SVG is served under its own MIME type, and RAW or
    // project files get no thumbnail.
    EXPECT_EQ(thumbnail_class("tga").kind, ThumbnailClass::Decoded);
    EXPECT_EQ(std::string(thumbnail_class("svg").mime), "image/svg+xml");
    EXPECT_EQ(thumbnail_class("cr2").kind, ThumbnailClass::None);
    EXPECT_EQ(thumbnail_class("velmarix-img").kind, ThumbnailClass::None);
}

} // namespace

namespace {

// Only the root, whatever its file system, and file systems on /dev devices are kept; proc, tmpfs
// and network mounts are skipped.
TEST(MountedDisks, PhysicalFileSystemsRootAndBindDuplicates)
{
    std::string const mounts = "overlay / overlay rw 0 0\n"
                               "proc /proc proc rw 0 0\n"
                               "tmpfs /tmp tmpfs rw 0 0\n"
                               "/dev/sda2 /home ext4 rw 0 0\n"
                               "/dev/sda2 /srv/bound ext4 rw 0 0\n"
                               "/dev/sdb1 /media/u/Cl\\040USB vfat rw 0 0\n"
                               "/dev/mapper/vg-data /data xfs rw 0 0\n"
                               "server:/x /net nfs4 rw 0 0\n";
    auto const disks = disks_from_mounts(mounts);
    // Four disks remain: /srv/bound mounts /dev/sda2 a second time and is dropped as a bind
    // duplicate.
    ASSERT_EQ(disks.size(), 4u);
    // The name is the mount source's last path component: "overlay", "sda2", "vg-data".
    EXPECT_EQ(disks[0].name, "overlay");
    EXPECT_EQ(disks[0].mount_point, "/");
    EXPECT_EQ(disks[1].name, "sda2");
    EXPECT_EQ(disks[1].mount_point, "/home");
    // The octal escape \040 of the mounts format is decoded to a space.
    EXPECT_EQ(disks[2].mount_point, "/media/u/Cl USB");
    EXPECT_EQ(disks[3].name, "vg-data");

    // Labels and numbering: the number counts every disk of the list, the root's label has empty
    // brackets, a disk without a name is "Disque", and a folder already listed is dropped.
    std::vector<MountedDisk> const listed = { { "sda2", "/", 10, 5 }, { "", "/tmp/", 1, 1 }, { "x", "/", 0, 0 } };
    // The third entry points at "/", which is already listed, so only two drive roots result.
    auto const roots = explorer_roots_with_disks(listed);
    std::vector<std::string> drives;
    for (auto const& root : roots)
        if (root.kind == "drive")
            drives.push_back(root.id + "=" + root.label + "=" + root.path);
    // The label drops the trailing slash ("/tmp") while the path keeps it ("/tmp/").
    EXPECT_EQ(drives, (std::vector<std::string> { "drive_0=sda2 ()=/", "drive_1=Disque (/tmp)=/tmp/" }));
}

} // namespace
