/*
 * Builds the answer for browsing a photo folder. list_photo_folder picks the folder, clamps the
 * item limit and collects subfolders and photo paths with read_folder, plus walk_photos when
 * recursive. It then builds one PhotoEntry per path in parallel, from the file's system facts, a
 * pixel size read from the image header and, for JPEG, an EXIF summary from the same open file.
 * Paths that cannot be described are dropped. Folders and photos are sorted by lowercased name,
 * and the parent and breadcrumb links are added last.
 */
#include "photo_listing.h"

#include "image_header.h"
#include "photo_file.h"
#include "texts.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/fill.h"
#include "core/local_time.h"
#include "core/parallel_pool.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "core/tree_walk.h"
#include "core/unicode_lower.h"
#include "core/user_dirs.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>

namespace vone::photo {

namespace {

using DirPtr = CHandle<DIR, ::closedir>;

// The caller's maxItems is clamped to 10..5000, so 3 becomes 10 and 10000 becomes 5000.
constexpr std::uint64_t MIN_ITEMS = 10;
constexpr std::uint64_t MAX_ITEMS = 5000;
// A project file's dimensions are looked for only in its first 512 bytes. The GIF and WebP readers
// get just the short heads they parse.
constexpr std::size_t PROJECT_HEAD_BYTES = 512;
constexpr std::size_t GIF_HEAD_BYTES = 10;
constexpr std::size_t WEBP_HEAD_BYTES = 30;

template <typename List>
bool contains(List const& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// On a match, length is set to the bytes the space takes so the caller can step over it; on no
// match it is left unchanged. Bytes past the text are never compared, because substr stops at the
// end.
bool is_unicode_space(std::string_view text, std::size_t at, std::size_t& length)
{
    static constexpr std::string_view wide[] = { "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
        "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80" };
    unsigned char const c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        length = 1;
        return true;
    }
    for (auto space : wide) {
        if (text.substr(at, space.size()) == space) {
            length = space.size();
            return true;
        }
    }
    return false;
}

bool is_blank(std::string_view text)
{
    // Empty text counts as blank, so an empty dirPath selects the default folder just like one
    // made only of spaces.
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
        if (!is_unicode_space(text, at, length))
            return false;
    }
    return true;
}

std::string default_folder()
{
    // The XDG pictures folder comes first, then the home folder, and "." when even that is empty.
    if (auto pictures = core::xdg_user_dir("PICTURES"))
        return *pictures;
    auto home = core::home_folder();
    return home.empty() ? std::string(".") : home;
}

bool is_directory(std::string const& path)
{
    auto const info = sys::stat(path);
    return info && S_ISDIR(info->st_mode);
}

PixelSize project_size(std::string const& path)
{
    auto file = open_regular_file(path);
    if (!file)
        return {};
    auto const head = read_up_to(file->fd.get(), PROJECT_HEAD_BYTES);
    if (!head)
        return {};
    std::string const text = core::to_lossy_utf8(*head);
    // Width and height come from the first "width" and "height" keys in the head. A missing key,
    // or one beyond the head, gives 0.
    return { json_number_after_key(text, "\"width\"").value_or(0), json_number_after_key(text, "\"height\"").value_or(0) };
}

PixelSize general_size(std::string const& path, std::string_view ext)
{
    auto const format = header_format_for_ext(ext);
    if (!format)
        return {};
    auto file = open_regular_file(path);
    if (!file)
        return {};
    // An extension with no known header format, a file that cannot be opened or an unreadable
    // header all give 0 × 0.
    return read_header_size(file->fd.get(), *format).value_or(PixelSize {});
}

// Reads one small head of the file for the readers that need only that.
std::optional<PixelSize> size_from_head(std::string const& path, std::size_t bytes,
    std::optional<PixelSize> (*reader)(std::string_view))
{
    auto file = open_regular_file(path);
    if (!file)
        return std::nullopt;
    auto const head = read_up_to(file->fd.get(), bytes);
    if (!head)
        return std::nullopt;
    return reader(*head);
}

PixelSize pixel_size(std::string const& path, std::string_view ext, bool is_raw, bool is_project)
{
    // RAW files are not read and report 0 × 0. When the GIF or WebP head reader finds nothing, the
    // general header reader is tried before giving up.
    if (is_raw)
        return {};
    if (is_project)
        return project_size(path);
    if (ext == "gif") {
        if (auto size = size_from_head(path, GIF_HEAD_BYTES, gif_size))
            return *size;
    } else if (ext == "webp") {
        if (auto size = size_from_head(path, WEBP_HEAD_BYTES, webp_size))
            return *size;
    }
    return general_size(path, ext);
}

bool is_jpeg(std::string_view ext) { return ext == "jpg" || ext == "jpeg"; }

std::string trim_trailing_backslashes(std::string_view text)
{
    while (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    return std::string(text);
}

template <typename T>
void sort_by_lower_name(std::vector<T>& items)
{
    // The keys and their positions are sorted, then each item is moved once to its place.
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keyed.emplace_back(core::unicode_lower(items[i].name), i);
    // The stable sort keeps entries with equal lowered names in collection order. Names are
    // compared by the bytes of their lowered text.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (auto const& pair : keyed)
        sorted.push_back(std::move(items[pair.second]));
    items = std::move(sorted);
}

struct Collected {
    std::vector<FolderLink> folders;
    std::vector<std::string> photo_paths;
    bool truncated = false;
};

void read_folder(std::string const& folder, bool recursive, std::uint64_t limit, Collected& out)
{
    // O_DIRECTORY makes a path that is not a folder fail here, leaving the collection empty. Once
    // fdopendir succeeds, the DIR handle owns fd and closes it; only a failed fdopendir needs the
    // explicit close.
    int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DirPtr dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return;
    }
    while (auto const* item = ::readdir(dir.get())) {
        std::string_view const raw_name = item->d_name;
        if (raw_name == "." || raw_name == "..")
            continue;
        std::string const name = core::to_lossy_utf8(raw_name);
        if (skip_entry_name(name))
            continue;
        std::string const path = core::join_path(folder, raw_name);
        // The entry's own type spares a stat of every plain file; links and unknown types are followed.
        bool const folder_entry = item->d_type == DT_DIR
            || ((item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) && is_directory(path));
        // Folders are gathered in both modes and without a limit. Photos are gathered only when
        // not recursive, because walk_photos collects them then. A photo past the limit is not
        // stored but marks the listing truncated, and reading continues for the remaining folders.
        if (folder_entry) {
            out.folders.push_back(FolderLink { name, core::to_lossy_utf8(path) });
        } else if (!recursive && is_photo_file(path)) {
            if (out.photo_paths.size() < limit)
                out.photo_paths.push_back(path);
            else
                out.truncated = true;
        }
    }
}

void walk_photos(std::string const& folder, std::uint64_t limit, Collected& out)
{
    // Depth 0 is the starting folder itself and is passed through. A symbolic link counts as a
    // photo only when it leads to a regular file.
    core::walk_tree(folder, std::nullopt, [&](core::WalkEntry const& entry) {
        if (entry.depth == 0)
            return core::WalkStep::Continue;
        if (skip_entry_name(core::to_lossy_utf8(entry.name)))
            return core::WalkStep::Skip;
        bool regular = S_ISREG(entry.info.st_mode);
        if (S_ISLNK(entry.info.st_mode)) {
            auto const target = sys::stat(entry.path);
            regular = target && S_ISREG(target->st_mode);
        }
        if (!regular || !is_photo_file(entry.path))
            return core::WalkStep::Continue;
        // The walk stops at the first photo beyond the limit, so truncated is set only when at
        // least one photo was actually left out.
        if (out.photo_paths.size() >= limit) {
            out.truncated = true;
            return core::WalkStep::Stop;
        }
        out.photo_paths.push_back(entry.path);
        return core::WalkStep::Continue;
    });
}

} // namespace

void to_json(core::OrderedJson& j, FolderLink const& link)
{
    j = core::OrderedJson { { "name", link.name }, { "path", link.path } };
}

void to_json(core::OrderedJson& j, PhotoEntry const& e)
{
    // A listing holds thousands of entries: the members are appended in their order to an object of
    // the right size, without the checks and copies of a braced list.
    j = core::OrderedJson::object();
    auto& members = j.get_ref<core::OrderedJson::object_t&>();
    members.reserve(11);
    members.emplace_back("path", e.path);
    members.emplace_back("name", e.name);
    members.emplace_back("ext", e.ext);
    members.emplace_back("size", e.size);
    members.emplace_back("modifiedTs", e.modified_ts);
    members.emplace_back("modifiedLabel", e.modified_label);
    members.emplace_back("width", e.width);
    members.emplace_back("height", e.height);
    members.emplace_back("isRaw", e.is_raw);
    members.emplace_back("isProject", e.is_project);
    members.emplace_back("exif", e.exif);
}

void to_json(core::OrderedJson& j, PhotoFolderListing const& l)
{
    j = core::OrderedJson {
        { "dir", l.dir },
        { "parentDir", l.parent_dir ? core::OrderedJson(*l.parent_dir) : core::OrderedJson(nullptr) },
        { "breadcrumbs", l.breadcrumbs },
        { "folders", l.folders },
        { "photos", l.photos },
        { "rawCount", l.raw_count },
        { "truncated", l.truncated },
    };
}

bool skip_entry_name(std::string_view name)
{
    // An empty name is never skipped, and a name starting with '$' or '.' always is. Other names
    // are compared in ASCII lower case against SKIPPED_ENTRY_NAMES.
    if (name.empty())
        return false;
    if (name.front() == '$' || name.front() == '.')
        return true;
    return contains(SKIPPED_ENTRY_NAMES, core::ascii_lower(name));
}

bool is_photo_file(std::string_view path)
{
    auto const ext = core::path_extension(path);
    // A path with no extension, or with an empty one, is never a photo file.
    return ext && !ext->empty() && contains(PHOTO_EXTENSIONS, *ext);
}

std::optional<PhotoEntry> build_photo_entry(std::string const& path)
{
    // A path holding NUL gets no entry, so the system is never handed a shortened path.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    PhotoEntry entry;
    entry.ext = core::path_extension(path).value_or(std::string());
    // A JPEG is opened once for its facts, its size and its EXIF summary; a file that cannot be opened
    // is still listed from its facts alone, like any other kind.
    std::optional<OpenedFile> jpeg;
    if (is_jpeg(entry.ext)) {
        if (auto opened = open_regular_file(path))
            jpeg = std::move(*opened);
    }
    struct stat info { };
    // Facts come from the opened JPEG when there is one, otherwise from stat. When neither works,
    // the path is left out of the listing.
    if (jpeg) {
        info = jpeg->info;
    } else if (auto const facts = sys::stat(path)) {
        info = *facts;
    } else {
        return std::nullopt;
    }
    entry.size = static_cast<std::uint64_t>(info.st_size);
    entry.modified_ts = static_cast<std::int64_t>(core::seconds_since_epoch_or_zero(info.st_mtime));
    entry.modified_label = core::local_time_label(info.st_mtime);
    entry.path = core::to_lossy_utf8(path);
    entry.name = core::to_lossy_utf8(core::final_name_of_path(path).value_or(std::string()));
    entry.is_raw = entry.ext.size() == 3 && contains(RAW_EXTENSIONS, entry.ext);
    entry.is_project = entry.ext == PROJECT_EXTENSION;
    PixelSize size;
    // A JPEG's EXIF and size are read through one FileHead, so both walks share the file's first
    // block. A JPEG that could not be opened keeps 0 × 0 and no EXIF, since the general size
    // readers are skipped for JPEG extensions.
    if (jpeg) {
        FileHead head(*jpeg);
        entry.exif = read_exif(head);
        size = jpeg_size(head).value_or(PixelSize {});
    } else if (!is_jpeg(entry.ext)) {
        size = pixel_size(path, entry.ext, entry.is_raw, entry.is_project);
    }
    entry.width = size.width;
    entry.height = size.height;
    return entry;
}

std::optional<std::string> listing_parent(std::string_view folder)
{
    auto parent = core::parent_by_components(folder);
    if (!parent || parent->empty())
        return std::nullopt;
    return core::to_lossy_utf8(*parent);
}

std::vector<FolderLink> breadcrumbs_of(std::string_view folder)
{
    std::vector<FolderLink> crumbs;
    std::string accumulated;
    // Each crumb's path is the previous path joined with the component, restarting at "/" for a
    // root. A separator component becomes a "/" crumb only when it comes first, and other labels
    // lose trailing backslashes.
    for (auto const& component : core::path_components(folder)) {
        if (component.kind == core::ComponentKind::Root)
            accumulated = "/";
        else
            accumulated = core::join_path(accumulated, component.text);
        std::string label;
        if (component.text == "\\" || component.text == "/") {
            if (!crumbs.empty())
                continue;
            label = "/";
        } else {
            label = trim_trailing_backslashes(core::to_lossy_utf8(component.text));
        }
        crumbs.push_back(FolderLink { std::move(label), core::to_lossy_utf8(accumulated) });
    }
    return crumbs;
}

Result<PhotoFolderListing> list_photo_folder(std::string const& dir_path, bool recursive, std::optional<std::uint64_t> max_items)
{
    if (dir_path.find('\0') != std::string::npos)
        return Error { std::string(texts::INVALID_PATH) };
    // A blank path means the default folder; any other text is used exactly as given and must name
    // a folder.
    std::string const folder = is_blank(dir_path) ? default_folder() : dir_path;
    if (!is_directory(folder))
        return Error { fill(texts::FOLDER_NOT_FOUND, core::to_lossy_utf8(folder)) };
    // Without maxItems the limit is DEFAULT_MAX_ITEMS, which is not clamped here.
    std::uint64_t const limit = max_items ? std::clamp(*max_items, MIN_ITEMS, MAX_ITEMS) : DEFAULT_MAX_ITEMS;

    Collected collected;
    // In recursive mode read_folder still runs to collect the top folder's subfolders, while
    // walk_photos gathers photos from the whole tree.
    read_folder(folder, recursive, limit, collected);
    if (recursive)
        walk_photos(folder, limit, collected);
    sort_by_lower_name(collected.folders);

    std::vector<std::optional<PhotoEntry>> built(collected.photo_paths.size());
    // Each index writes only its own slot, so the workers share no state. The results keep
    // collection order until they are sorted.
    core::parallel_for_each_index(built.size(), [&](std::size_t i) { built[i] = build_photo_entry(collected.photo_paths[i]); });

    PhotoFolderListing listing;
    for (auto& entry : built) {
        if (entry)
            listing.photos.push_back(std::move(*entry));
    }
    sort_by_lower_name(listing.photos);
    // RAW photos are counted after failed entries are dropped, so the count matches the photos
    // returned.
    listing.raw_count = static_cast<std::uint64_t>(
        std::count_if(listing.photos.begin(), listing.photos.end(), [](PhotoEntry const& e) { return e.is_raw; }));
    listing.dir = core::to_lossy_utf8(folder);
    listing.parent_dir = listing_parent(folder);
    listing.breadcrumbs = breadcrumbs_of(folder);
    listing.folders = std::move(collected.folders);
    listing.truncated = collected.truncated;
    return listing;
}

} // namespace vone::photo
