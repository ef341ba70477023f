// The six photo commands through the command runner, with files written by ImageMagick and exiftool.
#include "photo_test_support.h"

#include "core/command_runner.h"
#include "core/test_env.h"

#include "core/base64.h"
#include "photo/image_codec.h"

#include <chrono>
#include <set>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/time.h>

using nlohmann::json;
using namespace vone::test;

namespace {

// Runs each photo command through a real RunnerSession under a temporary home, and checks files
// with external tools such as convert, identify, exiftool and webpinfo.
class PhotoCommands : public TempHome {
protected:
    // Arguments go through standard input: pixel arrays are larger than a command line may be.
    static json invoke(std::string const& name, json const& args = json::object())
    {
        // The "-" argument makes the runner read its JSON arguments from standard input, and start
        // returns an empty string on success.
        RunnerSession runner;
        EXPECT_EQ(runner.start({ name, "-" }), "");
        EXPECT_TRUE(runner.write(args.dump()));
        // Closing the input ends the arguments; the reply is read as one line after that.
        runner.close_input();
        auto const line = runner.read_line();
        EXPECT_TRUE(line.has_value());
        runner.wait_exit();
        // Parsing without exceptions turns a missing or broken reply into a discarded value
        // instead of aborting the test.
        return json::parse(line.value_or(""), nullptr, false);
    }

    // A reply is an object with "ok" and then "value" or "error"; this records a failure when "ok"
    // is not true.
    static json value_of(json const& reply)
    {
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        return reply.value("value", json());
    }

    // Records a failure when the command unexpectedly succeeded, and returns its error text.
    static std::string error_of(json const& reply)
    {
        EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
        return reply.value("error", "");
    }

    // Wraps convert; any non-zero exit stops the calling test at once.
    static void magick(std::string const& args) { ASSERT_EQ(run_peer("convert " + args), 0) << args; }

    static std::string identify(std::string const& format, std::filesystem::path const& path)
    {
        // Returns identify's output for a format string such as "%wx%h"; the path is wrapped in
        // single quotes for the shell.
        return peer_output("identify -format '" + format + "' '" + path.string() + "'");
    }

    static std::vector<std::string> names_of(json const& list)
    {
        std::vector<std::string> out;
        for (auto const& item : list)
            out.push_back(item.at("name"));
        return out;
    }

    // Sets both access and modification time to the same number of seconds since the epoch.
    static void set_time(std::filesystem::path const& path, time_t seconds)
    {
        struct timeval times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }

    // Expects "data:<mime>;base64,<payload>": "data:" is five characters, so for
    // "data:image/png;base64,AAA" the MIME type is "image/png" and the payload is what follows the
    // comma.
    static std::string decode_data_url(std::string const& url, std::string* mime = nullptr)
    {
        auto const comma = url.find(',');
        if (mime)
            *mime = url.substr(5, url.find(';') - 5);
        auto bytes = vone::core::base64_decode(url.substr(comma + 1));
        EXPECT_TRUE(bytes);
        return bytes ? *bytes : std::string();
    }
};

// Non-photo files, hidden names and names starting with "$" are skipped, and both lists are sorted
// without regard to case.
TEST_F(PhotoCommands, ListingSkipsSortsAndLimits)
{
    auto const dir = root() / "Photos";
    for (auto name : { "IMG_1.JPG", "img_0.jpg", "été.png", "Zeta.gif", "b.CR2", "notes.txt", "Thumbs.db", "DESKTOP.INI",
             ".hidden.jpg", "$tmp.jpg" })
        write_bytes(dir / name, "x");
    std::filesystem::create_directories(dir / "Sub" / "deep");
    std::filesystem::create_directories(dir / ".cache");
    std::filesystem::create_directories(dir / "$RECYCLE.BIN");
    std::filesystem::create_directories(dir / "recovery");
    std::filesystem::create_directories(dir / "alpha");
    write_bytes(dir / "Sub" / "deep" / "inner.jpg", "x");
    write_bytes(dir / ".cache" / "hidden.jpg", "x");
    std::filesystem::create_directory_symlink(dir / "Sub", dir / "link");
    write_bytes(dir / "project.velmarix-img", R"({"name":"x","width": 1920,"height":1080})");

    auto listing = value_of(invoke("photo_list_dir", { { "dirPath", dir.string() }, { "recursive", false } }));
    // ".cache", "$RECYCLE.BIN" and "recovery" are left out; the symlink to a folder is listed as a
    // folder.
    EXPECT_EQ(names_of(listing["folders"]), (std::vector<std::string> { "alpha", "link", "Sub" }));
    // "été.png" sorts after "Zeta.gif" because its first byte is outside ASCII and compares above
    // every letter.
    EXPECT_EQ(names_of(listing["photos"]),
        (std::vector<std::string> { "b.CR2", "img_0.jpg", "IMG_1.JPG", "project.velmarix-img", "Zeta.gif", "été.png" }));
    // Only b.CR2 counts as RAW.
    EXPECT_EQ(listing["rawCount"], 1);
    EXPECT_EQ(listing["truncated"], false);
    EXPECT_EQ(listing["parentDir"], root().string());
    // Index 3 is the project file; its width and height come from the JSON it holds, not from
    // decoding.
    auto const& project = listing["photos"][3];
    EXPECT_EQ(project["isProject"], true);
    EXPECT_EQ(project["width"], 1920);
    EXPECT_EQ(project["height"], 1080);
    // The extension is reported lower-cased, without the dot.
    EXPECT_EQ(listing["photos"][2]["ext"], "jpg");
    EXPECT_EQ(listing["photos"][0]["isRaw"], true);

    // Recursive: photos of the whole tree, sub-folders still the immediate ones, links and hidden
    // folders not entered.
    listing = value_of(invoke("photo_list_dir", { { "dirPath", dir.string() }, { "recursive", true } }));
    // inner.jpg is reached through Sub only once; the link and .cache are not entered, so
    // hidden.jpg never appears.
    EXPECT_EQ(names_of(listing["photos"]), (std::vector<std::string> { "b.CR2", "img_0.jpg", "IMG_1.JPG", "inner.jpg",
                                               "project.velmarix-img", "Zeta.gif", "été.png" }));
    EXPECT_EQ(listing["folders"].size(), 3u);

    // Limits: 0 and 3 act as 10; exactly 10 is not truncated, 11 is.
    auto const many = root() / "many";
    // Eleven photos, one more than the smallest limit, so a cut is visible.
    for (int i = 0; i < 11; ++i)
        write_bytes(many / ("p" + std::to_string(i) + ".png"), "x");
    for (auto max : { json(0), json(3) }) {
        listing = value_of(invoke("photo_list_dir", { { "dirPath", many.string() }, { "recursive", false }, { "maxItems", max } }));
        EXPECT_EQ(listing["photos"].size(), 10u);
        EXPECT_EQ(listing["truncated"], true);
    }
    // With a limit of 11 and 11 photos nothing is dropped, so truncated stays false.
    listing = value_of(invoke("photo_list_dir", { { "dirPath", many.string() }, { "recursive", true }, { "maxItems", 11 } }));
    EXPECT_EQ(listing["truncated"], false);
    std::filesystem::remove(many / "p10.png");
    // A null limit on the 10 remaining photos returns all of them.
    listing = value_of(invoke("photo_list_dir", { { "dirPath", many.string() }, { "recursive", false }, { "maxItems", nullptr } }));
    EXPECT_EQ(listing["truncated"], false);
    EXPECT_EQ(listing["photos"].size(), 10u);
}

// The root "/" has no parent and a single breadcrumb; a blank path falls back to the pictures
// folder named in user-dirs.dirs.
TEST_F(PhotoCommands, ListingPathsTimesAndFailures)
{
    auto listing = value_of(invoke("photo_list_dir", { { "dirPath", "/" }, { "recursive", false }, { "maxItems", 10 } }));
    EXPECT_EQ(listing["parentDir"], nullptr);
    EXPECT_EQ(listing["breadcrumbs"], json::parse(R"([{"name":"/","path":"/"}])"));

    auto const pictures = root() / "Mes Images";
    write_bytes(pictures / "old.png", "x");
    // -86400 * 400 is 400 days before the epoch.
    set_time(pictures / "old.png", -86400 * 400);
    // "$HOME" in the file is expanded to the temporary home, giving root()/"Mes Images".
    write_bytes(root() / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Mes Images\"\n");
    listing = value_of(invoke("photo_list_dir", { { "dirPath", "  \t" }, { "recursive", false } }));
    EXPECT_EQ(listing["dir"], pictures.string());
    auto const& old = listing["photos"][0];
    // A time before the epoch is reported as 0, while the label is still built from the real time.
    EXPECT_EQ(old["modifiedTs"], 0);
    EXPECT_FALSE(old["modifiedLabel"].get<std::string>().empty());
    EXPECT_TRUE(old["modifiedLabel"].get<std::string>().find("1968") != std::string::npos) << old.dump();

    std::vector<std::string> crumbs;
    for (auto const& crumb : listing["breadcrumbs"])
        crumbs.push_back(crumb["path"]);
    // Breadcrumbs run from "/" down to the listed folder, each carrying its full path.
    EXPECT_EQ(crumbs.back(), pictures.string());
    EXPECT_EQ(crumbs.front(), "/");
    EXPECT_EQ(listing["breadcrumbs"].back()["name"], "Mes Images");

    EXPECT_EQ(error_of(invoke("photo_list_dir", { { "dirPath", (root() / "nowhere").string() }, { "recursive", false } })),
        "Dossier introuvable : " + (root() / "nowhere").string());
    // A regular file is refused with the same message as a missing folder.
    EXPECT_EQ(error_of(invoke("photo_list_dir", { { "dirPath", (pictures / "old.png").string() }, { "recursive", false } })),
        "Dossier introuvable : " + (pictures / "old.png").string());
    // The six-character string holds a NUL after "/tmp", so the path is refused as invalid before
    // any lookup.
    EXPECT_EQ(error_of(invoke("photo_list_dir", { { "dirPath", std::string("/tmp\0x", 6) }, { "recursive", false } })),
        "Chemin invalide.");
}

// A FIFO and links to /dev/zero would block or never end if read, so they must be answered without
// reading.
TEST_F(PhotoCommands, SpecialFilesAreAnsweredAtOnce)
{
    auto const dir = root() / "special";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.gif");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    auto const start = std::chrono::steady_clock::now();
    auto listing = value_of(invoke("photo_list_dir", { { "dirPath", dir.string() }, { "recursive", false } }));
    // All three are still listed as photos, each with width 0.
    EXPECT_EQ(listing["photos"].size(), 3u);
    for (auto const& photo : listing["photos"])
        EXPECT_EQ(photo["width"], 0);
    auto thumbs = value_of(invoke("photo_get_thumbnails",
        { { "paths", { (dir / "pipe.jpg").string(), (dir / "zero.gif").string(), (dir / "zero.png").string() } } }));
    // No thumbnail is produced for any of them.
    EXPECT_TRUE(thumbs.empty());
    // The whole sequence must finish well inside 20 seconds, showing that nothing waited on the
    // special files.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Writes EXIF tags with exiftool and compares the listing's formatted fields with exiftool's
// numeric (-n) output.
TEST_F(PhotoCommands, ListingAgreesWithExiftool)
{
    auto const dir = root() / "cam";
    std::filesystem::create_directories(dir);
    struct Tags {
        char const* name;
        char const* args;
    } const files[] = {
        { "a.jpg", "-Make=Canon '-Model=Canon EOS 80D' -ExposureTime=0.004 -FNumber=2.8 -ISO=100 -FocalLength=50 "
                   "'-DateTimeOriginal=2020:01:02 03:04:05' -Orientation#=6" },
        { "b.jpg", "'-Make=NIKON CORPORATION' '-Model=NIKON D750' -ExposureTime=1.5 -FNumber=7.1 -ISO=6400 "
                   "-FocalLength=4.1 '-ModifyDate=2001:01:01 01:01:01' -Orientation#=3" },
        { "c.jpg", "-Make=Apple '-Model=iPhone 12' -ExposureTime=0.0025 -FNumber=8 -FocalLength=35" },
    };
    for (auto const& file : files) {
        magick("-size 64x48 xc:gray '" + (dir / file.name).string() + "'");
        ASSERT_EQ(run_peer(std::string("exiftool -q -overwrite_original ") + file.args + " '" + (dir / file.name).string() + "'"), 0);
    }
    auto const listing = value_of(invoke("photo_list_dir", { { "dirPath", dir.string() }, { "recursive", false } }));
    auto const peer = json::parse(peer_output("exiftool -j -n -Make -Model -ExposureTime -FNumber -ISO -FocalLength "
                                              "-DateTimeOriginal -ModifyDate -Orientation -ImageWidth -ImageHeight '"
        + dir.string() + "'"));
    ASSERT_EQ(listing["photos"].size(), 3u);
    for (auto const& photo : listing["photos"]) {
        json tags;
        // Each listed photo is paired with exiftool's entry whose SourceFile ends with the photo's
        // name.
        for (auto const& item : peer)
            if (item["SourceFile"].get<std::string>().ends_with(photo["name"].get<std::string>()))
                tags = item;
        ASSERT_FALSE(tags.is_null());
        auto const& exif = photo["exif"];
        SCOPED_TRACE(photo["name"].get<std::string>());
        EXPECT_EQ(photo["width"], tags["ImageWidth"]);
        EXPECT_EQ(photo["height"], tags["ImageHeight"]);
        // A photo without an Orientation tag is expected to report 1.
        EXPECT_EQ(exif["orientation"], tags.value("Orientation", 1));
        double const exposure = tags["ExposureTime"];
        // Exposures below one second show as "1/N s" with N rounded: 0.004 gives "1/250 s" and
        // 0.0025 gives "1/400 s"; only b.jpg has 1.5 s.
        std::string const shutter = exposure < 1 ? "1/" + std::to_string(std::lround(1 / exposure)) + " s" : "1.5 s";
        EXPECT_EQ(exif["shutter"], shutter);
        char f[32];
        double const f_number = tags["FNumber"];
        // A whole f-number drops its decimals ("f/8"); others keep one ("f/2.8", "f/7.1").
        std::snprintf(f, sizeof f, std::abs(f_number - std::round(f_number)) < 0.05 ? "f/%.0f" : "f/%.1f", f_number);
        EXPECT_EQ(exif["fNumber"], f);
        // The focal length is rounded to whole millimetres: 4.1 gives "4 mm".
        EXPECT_EQ(exif["focalLength"], std::to_string(std::lround(tags["FocalLength"].get<double>())) + " mm");
        // c.jpg has no ISO tag and must give an empty string.
        EXPECT_EQ(exif["iso"], tags.contains("ISO") ? "ISO " + std::to_string(tags["ISO"].get<int>()) : "");
        // The date falls back from DateTimeOriginal to ModifyDate, then to an empty string.
        std::string const date = tags.contains("DateTimeOriginal") ? tags["DateTimeOriginal"].get<std::string>() : tags.value("ModifyDate", "");
        EXPECT_EQ(exif["dateTaken"], date);
    }
    // When the model already starts with the make, the make is not repeated; otherwise the two are
    // joined with a space.
    EXPECT_EQ(listing["photos"][0]["exif"]["camera"], "Canon EOS 80D");
    EXPECT_EQ(listing["photos"][1]["exif"]["camera"], "NIKON CORPORATION NIKON D750");
    EXPECT_EQ(listing["photos"][2]["exif"]["camera"], "Apple iPhone 12");
}

// Covers thumbnail size, orientation, output type, pass-through, the edge clamp, the cache key and
// the cap on paths per call.
TEST_F(PhotoCommands, ThumbnailsSizesFormatsAndCache)
{
    auto const dir = root() / "t";
    std::filesystem::create_directories(dir);
    magick("-size 2000x1500 xc:white '" + (dir / "big.jpg").string() + "'");
    // Orientation 6 must turn the 2000x1500 picture into a portrait thumbnail.
    ASSERT_EQ(run_peer("exiftool -q -overwrite_original -Orientation#=6 '" + (dir / "big.jpg").string() + "'"), 0);
    magick("-size 100x50 xc:blue '" + (dir / "plain.png").string() + "'");
    magick("-size 40x40 xc:'rgba(0,255,0,0.5)' '" + (dir / "alpha.png").string() + "'");
    magick("-size 40x40 xc:'rgba(0,255,0,0.5)' '" + (dir / "alpha.tif").string() + "'");
    // The "PNG:" prefix makes convert write PNG data under a .jpg name, so the decoder has to go
    // by content.
    magick("-size 30x20 xc:red 'PNG:" + (dir / "png-inside.jpg").string() + "'");
    magick("-size 30x20 xc:red '" + (dir / "image.tga").string() + "'");
    // Both files hold nothing but a GIF header followed by filler bytes.
    write_bytes(dir / "small.gif", "GIF89a" + std::string(100000, 'g'));
    write_bytes(dir / "huge.gif", "GIF89a" + std::string(7000000, 'g'));
    write_bytes(dir / "raw.cr2", "raw");
    write_bytes(dir / "notes.txt", "text");

    std::vector<std::string> paths;
    for (auto name : { "big.jpg", "plain.png", "alpha.png", "alpha.tif", "png-inside.jpg", "image.tga", "small.gif",
             "huge.gif", "raw.cr2", "notes.txt", "missing.jpg" })
        paths.push_back((dir / name).string());
    auto const thumbs = value_of(invoke("photo_get_thumbnails", { { "paths", paths } }));
    // Decodes one thumbnail, checks its MIME type and, when a size is given, measures it with
    // identify; the bytes are returned so the caller can compare them.
    auto check = [&](char const* name, std::string const& mime, std::string const& size) -> std::string {
        SCOPED_TRACE(name);
        auto const path = (dir / name).string();
        EXPECT_TRUE(thumbs.contains(path));
        if (!thumbs.contains(path))
            return {};
        std::string got_mime;
        auto const bytes = decode_data_url(thumbs[path], &got_mime);
        EXPECT_EQ(got_mime, mime);
        write_bytes(root() / "thumb", bytes);
        if (!size.empty()) {
            EXPECT_EQ(identify("%wx%h", root() / "thumb"), size);
        }
        return bytes;
    };
    // 1500x2000 after turning, fitted to 280: 210x280.
    check("big.jpg", "image/jpeg", "210x280"); // turned upright by its orientation
    // Smaller pictures are scaled up: 100x50 becomes 280x140.
    check("plain.png", "image/jpeg", "280x140");
    // A PNG with alpha stays PNG, while the TIFF with the same alpha comes back as JPEG.
    check("alpha.png", "image/png", "280x280");
    check("alpha.tif", "image/jpeg", "280x280");
    // 30x20 scaled to width 280 gives 280 * 20 / 30 = 186.67, rounded to 187.
    check("png-inside.jpg", "image/jpeg", "280x187");
    // The small GIF is returned byte for byte, not re-encoded.
    EXPECT_TRUE(check("small.gif", "image/gif", "") == read_bytes(dir / "small.gif"));
    // Six entries: huge.gif, raw.cr2, notes.txt, missing.jpg and image.tga get none.
    EXPECT_EQ(thumbs.size(), 6u);

    // Edge clamps: 10 gives 64, 5000 gives 640.
    auto const small = value_of(invoke("photo_get_thumbnails", { { "paths", { (dir / "plain.png").string() } }, { "maxSize", 10 } }));
    write_bytes(root() / "thumb", decode_data_url(small[(dir / "plain.png").string()]));
    // 100x50 at the clamped edge of 64 gives 64x32.
    EXPECT_EQ(identify("%wx%h", root() / "thumb"), "64x32");

    // A cache hit is served without decoding: the source is replaced by garbage of the same size and
    // time, and the cached picture still comes back.
    auto const cache = data_dir() / "photo-thumbs";
    auto const entries = std::distance(std::filesystem::directory_iterator(cache), {});
    // Six cache files exist after the two calls.
    EXPECT_EQ(entries, 6);
    auto const info = std::filesystem::file_size(dir / "plain.png");
    struct stat before { };
    ::stat((dir / "plain.png").c_str(), &before);
    // Same size and same modification time give the same key, so the garbage is never decoded.
    write_bytes(dir / "plain.png", std::string(info, 'z'));
    set_time(dir / "plain.png", before.st_mtime);
    auto again = value_of(invoke("photo_get_thumbnails", { { "paths", { (dir / "plain.png").string() } } }));
    EXPECT_EQ(again[(dir / "plain.png").string()], thumbs[(dir / "plain.png").string()]);
    // Touching the file makes a new key: the garbage is then not a picture.
    set_time(dir / "plain.png", before.st_mtime + 10);
    // The new time gives a new key; the garbage then fails to decode and the path is simply left
    // out.
    again = value_of(invoke("photo_get_thumbnails", { { "paths", { (dir / "plain.png").string() } } }));
    EXPECT_TRUE(again.empty());

    // Only the first 64 paths count.
    std::vector<std::string> hundred(100, (dir / "small.gif").string());
    // Indexes 63 and 64 are the 64th and 65th paths; only the first is inside the cap.
    hundred[63] = (dir / "plain-64.gif").string();
    hundred[64] = (dir / "plain-65.gif").string();
    write_bytes(dir / "plain-64.gif", "GIF89a");
    write_bytes(dir / "plain-65.gif", "GIF89a");
    auto const capped = value_of(invoke("photo_get_thumbnails", { { "paths", hundred } }));
    EXPECT_TRUE(capped.contains((dir / "plain-64.gif").string()));
    EXPECT_FALSE(capped.contains((dir / "plain-65.gif").string()));
}

// Covers the encode command's error order, buffer checks, the quality range, alpha per format,
// icon fitting and WebP output.
TEST_F(PhotoCommands, EncodingErrorsQualityAndFormats)
{
    auto const out = root() / "out";
    std::vector<int> rgba;
    // Sixteen red pixels make a 4x4 picture whose alpha alternates between 0 and 255.
    for (int i = 0; i < 16; ++i)
        rgba.insert(rgba.end(), { 255, 0, 0, i % 2 ? 255 : 0 });
    auto encode = [&](std::string const& path, std::string const& format, json quality = nullptr, std::uint32_t w = 4,
                      std::uint32_t h = 4, std::vector<int> bytes = {}) {
        // An empty bytes argument means the default 4x4 buffer; a null quality leaves the key out
        // so the default applies.
        json args = { { "rgbaBytes", bytes.empty() ? rgba : bytes }, { "width", w }, { "height", h }, { "outputPath", path },
            { "format", format } };
        if (!quality.is_null())
            args["quality"] = quality;
        return invoke("photo_encode_rgba_to_file", args);
    };

    // Errors in the table's order, and nothing on disk after a refusal.
    EXPECT_EQ(error_of(encode("/etc/x.gif", "GIF", nullptr, 100, 100)), "Format natif non supporté par le moteur maison : gif");
    // A 2x2 picture needs 16 values; 15 is too short.
    EXPECT_EQ(error_of(encode("/etc/x.png", "png", nullptr, 2, 2, std::vector<int>(15, 1))), "Tampon RGBA invalide pour l'encodage.");
    // 65536x65536 is refused as an invalid buffer before the path is checked.
    EXPECT_EQ(error_of(encode("/etc/x.png", "png", nullptr, 65536, 65536)), "Tampon RGBA invalide pour l'encodage.");
    EXPECT_EQ(error_of(encode((out / "C:\\Windows\\x.png").string(), "png")), "Écriture bloquée dans un dossier système protégé.");
    EXPECT_EQ(error_of(encode("/USR/x.png", "png")), "Écriture bloquée dans un dossier système protégé.");
    // None of the refusals created the output folder.
    EXPECT_FALSE(std::filesystem::exists(out));
    // 17 values for a 2x2 picture are accepted; only a short buffer is refused.
    auto const two = value_of(encode((out / "two.png").string(), "png", nullptr, 2, 2, std::vector<int>(17, 9)));
    EXPECT_EQ(two["size"], std::filesystem::file_size(out / "two.png"));

    // Quality read back by ImageMagick; baseline JPEG.
    for (auto [quality, expected] : { std::pair { json(10), "30" }, std::pair { json(255), "100" }, std::pair { json(nullptr), "92" } }) {
        auto const path = out / "deep" / "q.jpg";
        auto const reply = value_of(encode(path.string(), "image/jpeg", quality));
        EXPECT_EQ(reply["path"], path.string());
        EXPECT_EQ(identify("%Q", path), expected);
        // Sampling 2x2,1x1,1x1 and no interlace show a baseline 4:2:0 JPEG.
        EXPECT_EQ(identify("%[jpeg:sampling-factor]", path), "2x2,1x1,1x1");
        EXPECT_EQ(identify("%[interlace]", path), "None");
    }

    // Alpha kept by PNG, TIFF and TGA, dropped by BMP and JPEG.
    for (auto [format, alpha] : { std::pair { "png", "True" }, std::pair { "tiff", "True" }, std::pair { "tga", "True" },
             std::pair { "bmp", "False" }, std::pair { "jpg", "False" } }) {
        auto const path = out / (std::string("a.") + format);
        value_of(encode(path.string(), format));
        // identify reports opaque "false" when some pixel is transparent, which here means the
        // alpha was kept.
        EXPECT_EQ(identify("%[opaque]", path) == "false" ? "True" : "False", std::string(alpha)) << format;
    }

    // An icon larger than 256 is fitted; smaller ones are kept.
    std::vector<int> wide(1024 * 512 * 4, 200);
    value_of(encode((out / "w.ico").string(), "ico", nullptr, 1024, 512, wide));
    // 1024x512 is fitted inside 256 while keeping its ratio: 256x128.
    EXPECT_EQ(identify("%wx%h", out / "w.ico"), "256x128");
    // Offsets 6 and 7 are the first directory entry's width and height bytes: width 0 for 256 and
    // height 0x80 for 128.
    EXPECT_EQ(read_bytes(out / "w.ico").substr(6, 2), std::string("\0\x80", 2)); // 0 stands for 256
    std::vector<int> mid(200 * 100 * 4, 200);
    value_of(encode((out / "m.ico").string(), "image/x-icon", nullptr, 200, 100, mid));
    EXPECT_EQ(identify("%wx%h", out / "m.ico"), "200x100");

    // WebP: a real lossy WebP with its alpha.
    value_of(encode((out / "e.webp").string(), "image/webp", 80));
    auto const info = peer_output("webpinfo '" + (out / "e.webp").string() + "'");
    // A "VP8 " chunk means lossy data, and "ALPH" holds the alpha channel.
    EXPECT_NE(info.find("VP8 "), std::string::npos) << info;
    EXPECT_NE(info.find("ALPH"), std::string::npos) << info;
    EXPECT_NE(info.find("No error detected"), std::string::npos) << info;
}

// Nine jobs, run as one batch, cover orientation, name clashes, resize rules, positional jobs and
// every failure kind, each reported in input order.
TEST_F(PhotoCommands, BatchReportsNamesAndRules)
{
    auto const src = root() / "src";
    std::filesystem::create_directories(src);
    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    magick("-size 400x300 xc:white -fill red -draw 'rectangle 0,0 199,149' -fill lime -draw 'rectangle 200,0 399,149' "
           "-fill blue -draw 'rectangle 0,150 199,299' -quality 95 '"
        + (src / "q.jpg").string() + "'");
    ASSERT_EQ(run_peer("exiftool -q -overwrite_original -Orientation#=6 '" + (src / "q.jpg").string() + "'"), 0);
    magick("-size 1000x800 xc:gray '" + (src / "g.png").string() + "'");
    write_bytes(src / "a.gif", "GIF89a");
    auto const out = root() / "out";
    json jobs = json::array({
        { { "srcPath", (src / "q.jpg").string() }, { "destPath", (out / "q.png").string() }, { "format", "png" }, { "maxEdge", 100 } },
        { { "srcPath", (src / "g.png").string() }, { "destPath", (out / "g.jpg").string() }, { "format", "jpg" }, { "scalePct", 1 } },
        { { "srcPath", (src / "g.png").string() }, { "destPath", (out / "g.jpg").string() }, { "format", "jpg" }, { "exactWidth", 80 },
            { "exactHeight", 0 }, { "maxEdge", 10 } },
        json::array({ (src / "g.png").string(), (out / "g").string(), "bmp", nullptr, nullptr, 80, 60, nullptr, nullptr }),
        { { "srcPath", (src / "a.gif").string() }, { "destPath", (out / "a.png").string() }, { "format", "png" } },
        { { "srcPath", (src / "g.png").string() }, { "destPath", (out / "w.webp").string() }, { "format", "webp" } },
        { { "srcPath", (src / "none.png").string() }, { "destPath", (out / "n.png").string() }, { "format", "png" } },
        { { "srcPath", (src / "g.png").string() }, { "destPath", "/etc/vone.png" }, { "format", "png" } },
        { { "srcPath", (src / "g.png").string() }, { "destPath", (out / "big.png").string() }, { "format", "png" }, { "scalePct", 2000 } },
    });
    auto const report = value_of(invoke("photo_batch_convert", { { "jobs", jobs } }));
    ASSERT_EQ(report["results"].size(), 9u);
    auto const& r = report["results"];
    EXPECT_EQ(report["total"], 9);
    // Jobs 0 to 3 succeed; the other five fail.
    EXPECT_EQ(report["succeeded"], 4);
    EXPECT_EQ(report["failed"], 5);
    // The byte totals sum only the successful items.
    std::uint64_t before = 0, after = 0;
    for (auto const& item : r)
        if (item["ok"]) {
            before += item["sizeBefore"].get<std::uint64_t>();
            after += item["sizeAfter"].get<std::uint64_t>();
        }
    EXPECT_EQ(report["bytesBefore"], before);
    EXPECT_EQ(report["bytesAfter"], after);

    EXPECT_EQ(r[0]["destPath"], (out / "q.png").string());
    // 400x300 turned by orientation 6 is 300x400; a max edge of 100 gives 75x100.
    EXPECT_EQ(identify("%wx%h", out / "q.png"), "75x100");
    // After turning, red is top-right, green bottom-right, blue top-left.
    auto const turned = vone::photo::decode_image(read_bytes(out / "q.png"));
    ASSERT_TRUE(turned);
    // Reads one decoded pixel; a channel above 200 counts as present, so white gives "RGB".
    auto colour = [&](std::uint32_t x, std::uint32_t y) {
        auto const* p = turned->pixels.data() + (std::size_t(y) * turned->width + x) * turned->channels;
        return std::string { p[0] > 200 ? 'R' : '-', p[1] > 200 ? 'G' : '-', p[2] > 200 ? 'B' : '-' };
    };
    // In the 75x100 result, x 60 is the right half and y 90 the bottom half.
    EXPECT_EQ(colour(60, 10), "R--");
    EXPECT_EQ(colour(60, 90), "-G-");
    EXPECT_EQ(colour(10, 10), "--B");
    EXPECT_EQ(colour(10, 90), "RGB");

    // Two jobs aimed at g.jpg run at once: each gets its own name, in either order.
    EXPECT_EQ((std::set<std::string> { r[1]["destPath"], r[2]["destPath"] }),
        (std::set<std::string> { (out / "g.jpg").string(), (out / "g_1.jpg").string() }));
    EXPECT_EQ(identify("%wx%h", r[1]["destPath"].get<std::string>()), "16x16");
    EXPECT_EQ(identify("%wx%h", r[2]["destPath"].get<std::string>()), "1000x800");
    // A destination without an extension is kept as given.
    EXPECT_EQ(r[3]["destPath"], (out / "g").string());
    EXPECT_EQ(identify("%wx%h", out / "g"), "80x60");
    EXPECT_TRUE(r[4]["error"].get<std::string>().starts_with("Décodage impossible : ")) << r[4];
    // The batch refuses WebP output, although the encode command accepts it.
    EXPECT_EQ(r[5]["error"], "Format natif non supporté par le moteur maison : webp");
    EXPECT_EQ(r[6]["error"], "Lecture impossible : No such file or directory (os error 2)");
    // A source that cannot be read reports a size before of 0.
    EXPECT_EQ(r[6]["sizeBefore"], 0);
    EXPECT_EQ(r[7]["error"], "Écriture bloquée dans un dossier système protégé.");
    // 2000% of 1000x800 is over the output limit.
    EXPECT_EQ(r[8]["error"], "Redimensionnement impossible : dimensions de sortie trop grandes");
    EXPECT_FALSE(std::filesystem::exists(out / "big.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "n.png"));

    // Two jobs with one destination write two files; a quality of 300 rejects the whole call.
    json twins = json::array({ jobs[1], jobs[1] });
    auto const both = value_of(invoke("photo_batch_convert", { { "jobs", twins } }));
    EXPECT_NE(both["results"][0]["destPath"], both["results"][1]["destPath"]);
    EXPECT_EQ(both["succeeded"], 2);
    json bad = jobs[1];
    bad["quality"] = 300;
    // One job with quality 300 fails validation of the whole argument, so no job runs.
    auto const rejected = error_of(invoke("photo_batch_convert", { { "jobs", json::array({ jobs[0], bad }) } }));
    EXPECT_TRUE(rejected.starts_with("invalid args `jobs` for command `photo_batch_convert`: ")) << rejected;
    // An empty job list still gives a full report with zero totals.
    EXPECT_EQ(value_of(invoke("photo_batch_convert", { { "jobs", json::array() } })),
        json::parse(R"({"total":0,"succeeded":0,"failed":0,"bytesBefore":0,"bytesAfter":0,"results":[]})"));
}

// Checks the order and content of explorer roots, the root disk size against df, and what
// photo_open_folder does with odd paths.
TEST_F(PhotoCommands, ExplorerRootsAndOpeningFolders)
{
    auto const images = root() / "Images";
    std::filesystem::create_directories(images);
    std::filesystem::create_directories(root() / "Dropbox");
    std::filesystem::create_directories(root() / "elsewhere" / "od");
    // Documents points at the same folder as Pictures and Downloads at a folder that does not
    // exist.
    write_bytes(root() / "config" / "user-dirs.dirs",
        "XDG_PICTURES_DIR=\"$HOME/Images\"\nXDG_DESKTOP_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/Images\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/absent\"\n");
    ::setenv("OneDrive", (root() / "elsewhere" / "od").c_str(), 1);
    // The runner starts after setenv, so it sees OneDrive; the variable is removed at once so
    // later tests do not.
    auto roots = value_of(invoke("photo_explorer_roots"));
    ::unsetenv("OneDrive");
    std::vector<std::string> ids;
    for (auto const& item : roots)
        ids.push_back(item["id"]);
    ASSERT_GE(ids.size(), 5u);
    // The first four roots come in this fixed order: pictures, desktop, OneDrive, Dropbox.
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4), (std::vector<std::string> { "pictures", "desktop", "onedrive", "dropbox" }));
    EXPECT_EQ(roots[0]["label"], "Images");
    EXPECT_EQ(roots[1]["label"], "Bureau");
    // The desktop entry uses the home folder itself, as user-dirs.dirs says.
    EXPECT_EQ(roots[1]["path"], root().string());
    EXPECT_EQ(roots[2]["path"], (root() / "elsewhere" / "od").string());
    EXPECT_EQ(roots[3]["kind"], "cloud");
    // The Dropbox folder found in the home is listed as a cloud root with no size.
    EXPECT_EQ(roots[3]["totalBytes"], 0);

    // The root file system is listed with the sizes df gives.
    json root_disk;
    for (auto const& item : roots)
        if (item["kind"] == "drive" && item["path"] == "/")
            root_disk = item;
    ASSERT_FALSE(root_disk.is_null()) << roots.dump();
    EXPECT_TRUE(root_disk["id"].get<std::string>().starts_with("drive_"));
    // As in the direct test, the root's label ends with empty brackets.
    EXPECT_TRUE(root_disk["label"].get<std::string>().ends_with(" ()")) << root_disk;
    // df -B1 prints the size in bytes; tail keeps the value line under the header.
    auto const df = peer_output("df -B1 --output=size / | tail -1");
    EXPECT_EQ(root_disk["totalBytes"].get<std::uint64_t>(), std::stoull(df));

    auto const log = root() / "opener.log";
    ::setenv("VONE_FAKE_OPENER_LOG", log.c_str(), 1);
    // A missing folder still returns true and is handed to the opener, which writes the path to
    // the log.
    EXPECT_EQ(value_of(invoke("photo_open_folder", { { "dirPath", (root() / "absent folder").string() } })), true);
    // The path holding a NUL is refused with false and never reaches the opener.
    EXPECT_EQ(value_of(invoke("photo_open_folder", { { "dirPath", std::string("/tmp\0/etc", 9) } })), false);
    ::unsetenv("VONE_FAKE_OPENER_LOG");
    // The log holds exactly one line, proving the refused path was not opened.
    EXPECT_EQ(read_bytes(log), (root() / "absent folder").string() + "\n");
}

} // namespace
