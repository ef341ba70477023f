#include "disk_usage.h"

#include "file_entry.h"
#include "texts.h"
#include "core/tree_walk.h"

#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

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

    struct Bucket {
        std::string path;
        std::uint64_t bytes = 0;
    };
    struct Category {
        std::uint64_t bytes = 0;
        std::uint64_t count = 0;
    };
    OrderedMap<Bucket> buckets;
    OrderedMap<Category> categories;
    // Whether a top-level name is a folder, asked once per name rather than once per file.
    std::unordered_map<std::string, bool> top_is_folder;
    auto by_size = [](LargeFile const& a, LargeFile const& b) { return a.bytes > b.bytes; };

    core::walk_tree(folder_path, std::nullopt, [&](core::WalkEntry const& entry) {
        if (S_ISDIR(entry.info.st_mode)) {
            if (entry.depth > 0)
                ++report.dir_count;
            return core::WalkStep::Continue;
        }
        if (!S_ISREG(entry.info.st_mode) || entry.depth == 0)
            return core::WalkStep::Continue;
        auto const size = static_cast<std::uint64_t>(entry.info.st_size);
        ++report.file_count;
        report.total_bytes = saturating_add(report.total_bytes, size);

        auto const ext = core::name_extension(entry.name).value_or(std::string());
        auto& category = categories.at(std::string(disk_category(ext)));
        category.bytes = saturating_add(category.bytes, size);
        ++category.count;

        std::string const top(entry.top_name);
        auto [known, inserted] = top_is_folder.try_emplace(top, false);
        std::string const top_path = core::join_path(folder_path, top);
        if (inserted) {
            auto const top_info = sys::stat(top_path);
            known->second = top_info && S_ISDIR(top_info->st_mode);
        }
        auto& bucket = known->second ? buckets.at(core::to_lossy_utf8(top)) : buckets.at(std::string(texts::SPACE_ROOT_FILES));
        if (bucket.path.empty())
            bucket.path = known->second ? core::to_lossy_utf8(top_path) : folder_path;
        bucket.bytes = saturating_add(bucket.bytes, size);

        auto& largest = report.largest_files;
        if (largest.size() < MAX_LARGEST_FILES || largest.back().bytes < size) {
            std::string name = core::is_valid_utf8(entry.name) ? std::string(entry.name) : std::string(texts::FALLBACK_FILE_NAME);
            LargeFile file { std::move(name), core::to_lossy_utf8(entry.path), ext, size };
            if (largest.size() < MAX_LARGEST_FILES)
                largest.push_back(std::move(file));
            else
                largest.back() = std::move(file);
            std::stable_sort(largest.begin(), largest.end(), by_size);
        }
        return core::WalkStep::Continue;
    });

    for (auto const& name : buckets.order) {
        auto const& bucket = buckets.values[name];
        report.top_subfolders.push_back({ name, bucket.path, bucket.bytes, percent_of(bucket.bytes, report.total_bytes) });
    }
    auto bytes_first = [](auto const& a, auto const& b) { return a.bytes > b.bytes; };
    std::stable_sort(report.top_subfolders.begin(), report.top_subfolders.end(), bytes_first);
    if (report.top_subfolders.size() > MAX_TOP_SUBFOLDERS)
        report.top_subfolders.resize(MAX_TOP_SUBFOLDERS);
    for (auto const& name : categories.order) {
        auto const& category = categories.values[name];
        report.by_category.push_back({ name, category.bytes, percent_of(category.bytes, report.total_bytes), category.count });
    }
    std::stable_sort(report.by_category.begin(), report.by_category.end(), bytes_first);

    report.elapsed_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    return report;
}

} // namespace vone::tools
