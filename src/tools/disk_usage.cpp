#include "disk_usage.h"

#include "file_entry.h"
#include "texts.h"

#include "core/c_handle.h"
#include "core/parallel_pool.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace vone::tools {

namespace {

struct CategoryRow {
    std::string_view category;
    std::initializer_list<std::string_view> extensions;
};

CategoryRow const DISK_CATEGORIES[] = {
    { texts::CATEGORY_VIDEOS, { "mp4", "mkv", "avi", "mov", "wmv", "m4v", "flv", "webm", "ts" } },
    { texts::CATEGORY_IMAGES, { "jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "avif", "svg", "raw" } },
    { texts::CATEGORY_DOCUMENTS, { "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "csv", "rtf", "odt", "md" } },
    { texts::CATEGORY_AUDIO, { "mp3", "wav", "ogg", "m4a", "aac", "wma", "flac", "opus" } },
    { texts::CATEGORY_ARCHIVES, { "zip", "rar", "7z", "tar", "gz", "iso", "voneenc" } },
    { texts::CATEGORY_PROGRAMS, { "exe", "msi", "dll", "dmg", "deb", "appimage" } },
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

double percent_of(std::uint64_t bytes, std::uint64_t total)
{
    return static_cast<double>(bytes) * 100.0 / static_cast<double>(std::max<std::uint64_t>(total, 1));
}

// Keys in the order they were first met, so that equal sizes keep a stable order between calls.
template <typename Value>
struct OrderedMap {
    std::vector<std::string> order;
    std::unordered_map<std::string, Value> values;

    Value& at(std::string const& key)
    {
        auto [it, inserted] = values.try_emplace(key);
        if (inserted)
            order.push_back(key);
        return it->second;
    }
};

struct Bucket {
    std::string path;
    std::uint64_t bytes = 0;
};

struct Category {
    std::uint64_t bytes = 0;
    std::uint64_t count = 0;
};

// What a stretch of the walk found, kept in the order a single walk meets things, so that stretches
// walked at the same time and then added up in that order give the report a single walk would.
struct Tally {
    std::uint64_t file_count = 0;
    std::uint64_t dir_count = 0;
    std::uint64_t total_bytes = 0;
    OrderedMap<Bucket> buckets;
    OrderedMap<Category> categories;
    std::vector<LargeFile> largest; // the largest files, equal sizes in walk order

    static bool larger(LargeFile const& a, LargeFile const& b) { return a.bytes > b.bytes; }

    // A regular file below the folder; `bucket` is its top-level folder's name, or empty for a file
    // directly in the folder.
    void add_file(std::string_view name, std::string const& path, std::uint64_t size, std::string_view bucket,
        std::string const& folder_path)
    {
        ++file_count;
        total_bytes = saturating_add(total_bytes, size);
        auto const ext = core::name_extension(name).value_or(std::string());
        auto& category = categories.at(std::string(disk_category(ext)));
        category.bytes = saturating_add(category.bytes, size);
        ++category.count;
        auto& place = bucket.empty() ? buckets.at(std::string(texts::SPACE_ROOT_FILES)) : buckets.at(core::to_lossy_utf8(bucket));
        if (place.path.empty())
            place.path = bucket.empty() ? folder_path : core::to_lossy_utf8(core::join_path(folder_path, bucket));
        place.bytes = saturating_add(place.bytes, size);
        if (largest.size() < MAX_LARGEST_FILES || largest.back().bytes < size) {
            std::string shown = core::is_valid_utf8(name) ? std::string(name) : std::string(texts::FALLBACK_FILE_NAME);
            LargeFile file { std::move(shown), core::to_lossy_utf8(path), ext, size };
            if (largest.size() < MAX_LARGEST_FILES)
                largest.push_back(std::move(file));
            else
                largest.back() = std::move(file);
            std::stable_sort(largest.begin(), largest.end(), larger);
        }
    }

    // Adds what a later stretch found.
    void merge(Tally&& later)
    {
        file_count += later.file_count;
        dir_count += later.dir_count;
        total_bytes = saturating_add(total_bytes, later.total_bytes);
        for (auto const& key : later.buckets.order) {
            auto& bucket = buckets.at(key);
            auto& found = later.buckets.values[key];
            if (bucket.path.empty())
                bucket.path = std::move(found.path);
            bucket.bytes = saturating_add(bucket.bytes, found.bytes);
        }
        for (auto const& key : later.categories.order) {
            auto& category = categories.at(key);
            auto const& found = later.categories.values[key];
            category.bytes = saturating_add(category.bytes, found.bytes);
            category.count += found.count;
        }
        // The first MAX_LARGEST_FILES of all files by size, equal sizes in walk order: the same as
        // keeping them one file at a time.
        std::move(later.largest.begin(), later.largest.end(), std::back_inserter(largest));
        std::stable_sort(largest.begin(), largest.end(), larger);
        if (largest.size() > MAX_LARGEST_FILES)
            largest.resize(MAX_LARGEST_FILES);
    }
};

using DirPtr = CHandle<DIR, ::closedir>;
using Branch = std::vector<std::pair<dev_t, ino_t>>;

// Folders down to this depth below the folder are listed first, one after the other, so that their
// subtrees can be walked at the same time.
constexpr int SPLIT_DEPTH = 2;
// Below this depth a folder is reached by its whole path rather than relative to its open parent, so
// that one walk never holds more descriptors than this.
constexpr int RELATIVE_DEPTH = 32;

// The names in an open folder, read whole. The descriptor stays open for the caller.
std::vector<std::string> names_in(int fd)
{
    std::vector<std::string> names;
    int const copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DirPtr dir(::fdopendir(copy));
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (auto const* item = ::readdir(dir.get())) {
        std::string_view const name = item->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

bool on_branch(Branch const& branch, struct stat const& info)
{
    return std::any_of(branch.begin(), branch.end(),
        [&](auto const& open) { return open.first == info.st_dev && open.second == info.st_ino; });
}

// A folder below the start is opened without following a link, relative to its open parent when
// there is one; O_NOFOLLOW refuses a folder that was swapped for a link after it was looked at.
UniqueFd open_folder(int parent, std::string const& name, std::string const& path)
{
    int const flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int const fd = parent >= 0 ? ::openat(parent, name.c_str(), flags) : ::open(path.c_str(), flags);
    return UniqueFd(fd);
}

bool look_up(int parent, std::string const& name, std::string const& path, struct stat& info)
{
    if (parent >= 0)
        return ::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    return ::lstat(path.c_str(), &info) == 0;
}

// Walks one subtree on the calling thread, with the same rules as the shared tree walk: links are
// never followed, unreadable folders and vanished entries are skipped, and a folder already open higher
// up the same branch is not entered again.
class SubtreeWalk {
public:
    SubtreeWalk(std::string const& folder_path, std::string bucket, Tally& tally)
        : m_folder_path(folder_path)
        , m_bucket(std::move(bucket))
        , m_tally(tally)
    {
    }

    void walk(UniqueFd fd, std::string& path, int depth, Branch& branch)
    {
        auto const names = names_in(fd.get());
        if (depth >= RELATIVE_DEPTH)
            fd.reset();
        for (auto const& name : names) {
            std::size_t const length = path.size();
            path += '/';
            path += name;
            struct stat info { };
            if (look_up(fd.get(), name, path, info)) {
                if (S_ISREG(info.st_mode)) {
                    m_tally.add_file(name, path, static_cast<std::uint64_t>(info.st_size), m_bucket, m_folder_path);
                } else if (S_ISDIR(info.st_mode)) {
                    ++m_tally.dir_count;
                    if (!on_branch(branch, info)) {
                        if (auto child = open_folder(fd.get(), name, path); child.valid()) {
                            branch.emplace_back(info.st_dev, info.st_ino);
                            walk(std::move(child), path, depth + 1, branch);
                            branch.pop_back();
                        }
                    }
                }
            }
            path.resize(length);
        }
    }

private:
    std::string const& m_folder_path;
    std::string m_bucket;
    Tally& m_tally;
};

// One step of the walk in the order a single walk takes them: a file or folder met directly, or a
// subtree to walk (possibly at the same time as others) whose tally comes in at that point.
struct Step {
    std::optional<Tally> met;      // what was met directly
    std::string subtree_path;      // empty when the step is only `met`
    std::string bucket;
    Branch branch;                 // the folders open above the subtree, itself included
    Tally subtree;
};

// Lists the folder's entries, down to SPLIT_DEPTH, into steps; deeper folders become subtrees.
void plan_steps(std::string const& folder_path, int fd, std::string const& path, int depth, std::string_view bucket,
    Branch& branch, std::vector<Step>& steps)
{
    for (auto const& name : names_in(fd)) {
        std::string const child_path = core::join_path(path, name);
        struct stat info { };
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        std::string const child_bucket = depth == 0 ? name : std::string(bucket);
        if (S_ISREG(info.st_mode)) {
            Step step;
            step.met.emplace().add_file(name, child_path, static_cast<std::uint64_t>(info.st_size),
                depth == 0 ? std::string_view() : std::string_view(child_bucket), folder_path);
            steps.push_back(std::move(step));
        } else if (S_ISDIR(info.st_mode)) {
            Step step;
            step.met.emplace().dir_count = 1;
            steps.push_back(std::move(step));
            if (on_branch(branch, info))
                continue;
            auto child = open_folder(fd, name, child_path);
            if (!child.valid())
                continue;
            branch.emplace_back(info.st_dev, info.st_ino);
            if (depth + 1 < SPLIT_DEPTH) {
                plan_steps(folder_path, child.get(), child_path, depth + 1, child_bucket, branch, steps);
            } else {
                Step subtree;
                subtree.subtree_path = child_path;
                subtree.bucket = child_bucket;
                subtree.branch = branch;
                steps.push_back(std::move(subtree));
            }
            branch.pop_back();
        }
    }
}

// Walks the whole tree below an open folder, its subtrees at the same time, and adds it all up in
// walk order.
Tally tally_tree(std::string const& folder_path, int fd, struct stat const& info)
{
    std::vector<Step> steps;
    Branch branch { { info.st_dev, info.st_ino } };
    plan_steps(folder_path, fd, folder_path, 0, {}, branch, steps);
    std::vector<std::size_t> subtrees;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].subtree_path.empty())
            subtrees.push_back(i);
    }
    core::parallel_for_each_index(subtrees.size(), [&](std::size_t k) {
        Step& step = steps[subtrees[k]];
        auto child = UniqueFd(::open(step.subtree_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (!child.valid())
            return;
        std::string path = step.subtree_path;
        SubtreeWalk(folder_path, step.bucket, step.subtree).walk(std::move(child), path, SPLIT_DEPTH, step.branch);
    });
    Tally total;
    for (auto& step : steps)
        total.merge(step.met ? std::move(*step.met) : std::move(step.subtree));
    return total;
}

} // namespace

void to_json(core::OrderedJson& j, TopSubfolder const& bucket)
{
    j = { { "name", bucket.name }, { "path", bucket.path }, { "bytes", bucket.bytes }, { "pct", bucket.pct } };
}

void to_json(core::OrderedJson& j, CategoryUsage const& usage)
{
    j = { { "category", usage.category }, { "bytes", usage.bytes }, { "pct", usage.pct }, { "count", usage.count } };
}

void to_json(core::OrderedJson& j, LargeFile const& file)
{
    j = { { "name", file.name }, { "path", file.path }, { "ext", file.ext }, { "bytes", file.bytes } };
}

void to_json(core::OrderedJson& j, DiskUsageReport const& report)
{
    j = { { "folderPath", report.folder_path }, { "totalBytes", report.total_bytes },
        { "fileCount", report.file_count }, { "dirCount", report.dir_count }, { "elapsedMs", report.elapsed_ms },
        { "topSubfolders", report.top_subfolders }, { "byCategory", report.by_category },
        { "largestFiles", report.largest_files } };
}

std::string_view disk_category(std::string_view ext)
{
    for (auto const& row : DISK_CATEGORIES) {
        if (std::find(row.extensions.begin(), row.extensions.end(), ext) != row.extensions.end())
            return row.category;
    }
    return texts::CATEGORY_OTHERS;
}

Result<DiskUsageReport> analyze_disk_usage(std::string const& folder_path)
{
    auto const folder = sys::stat(folder_path);
    if (!folder || !S_ISDIR(folder->st_mode))
        return Error { std::string(texts::SPACE_FOLDER_MISSING) };

    auto const started = std::chrono::steady_clock::now();
    DiskUsageReport report;
    report.folder_path = folder_path;

    // The folder itself may be a link to a folder: it is opened through the link, the rest never is.
    Tally tally;
    if (auto fd = sys::open(folder_path, O_RDONLY | O_DIRECTORY)) {
        struct stat info { };
        if (::fstat(fd->get(), &info) == 0)
            tally = tally_tree(folder_path, fd->get(), info);
    }
    report.file_count = tally.file_count;
    report.dir_count = tally.dir_count;
    report.total_bytes = tally.total_bytes;
    report.largest_files = std::move(tally.largest);

    for (auto const& name : tally.buckets.order) {
        auto const& bucket = tally.buckets.values[name];
        report.top_subfolders.push_back({ name, bucket.path, bucket.bytes, percent_of(bucket.bytes, report.total_bytes) });
    }
    auto bytes_first = [](auto const& a, auto const& b) { return a.bytes > b.bytes; };
    std::stable_sort(report.top_subfolders.begin(), report.top_subfolders.end(), bytes_first);
    if (report.top_subfolders.size() > MAX_TOP_SUBFOLDERS)
        report.top_subfolders.resize(MAX_TOP_SUBFOLDERS);
    for (auto const& name : tally.categories.order) {
        auto const& category = tally.categories.values[name];
        report.by_category.push_back({ name, category.bytes, percent_of(category.bytes, report.total_bytes), category.count });
    }
    std::stable_sort(report.by_category.begin(), report.by_category.end(), bytes_first);

    report.elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    return report;
}

} // namespace vone::tools
