/*
 * Keeps the list of recently opened files in the store under the "recents" key. Each entry is read
 * from either an object with path, name, size and openedAt or a four-element array in that order.
 * add_recent_file reads, updates and saves the list while holding the lock that
 * lock_store_document returns for that document.
 */
#include "recents.h"

#include "store.h"

#include <algorithm>

namespace vone::core {

namespace {

constexpr std::string_view RECENTS_KEY = "recents";

std::optional<std::uint64_t> unsigned_value(Json const& value)
{
    // Only integers stored as unsigned count, so a float size such as 5.0 rejects the entry.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    return std::nullopt;
}

} // namespace

std::optional<RecentFile> deserialize_recent_file(Json const& value)
{
    Json const *path, *name, *size, *opened_at;
    if (value.is_object()) {
        auto const member = [&](char const* key) -> Json const* {
            auto const it = value.find(key);
            return it == value.end() ? nullptr : &*it;
        };
        path = member("path");
        name = member("name");
        size = member("size");
        opened_at = member("openedAt");
    } else if (value.is_array() && value.size() == 4) {
        path = &value[0];
        name = &value[1];
        size = &value[2];
        opened_at = &value[3];
    } else {
        return std::nullopt;
    }
    // All four fields must be present and three must be strings; a null or a number for path, name
    // or openedAt rejects the entry.
    if (!path || !name || !size || !opened_at || !path->is_string() || !name->is_string() || !opened_at->is_string())
        return std::nullopt;
    auto const bytes = unsigned_value(*size);
    if (!bytes)
        return std::nullopt;
    return RecentFile { path->get<std::string>(), name->get<std::string>(), *bytes, opened_at->get<std::string>() };
}

std::vector<RecentFile> read_recent_files(Json const& value)
{
    std::vector<RecentFile> files;
    if (!value.is_array())
        return files;
    files.reserve(value.size());
    for (auto const& element : value) {
        auto file = deserialize_recent_file(element);
        // One bad entry discards everything read so far, so callers get either the whole list or
        // an empty one.
        if (!file)
            return {};
        files.push_back(std::move(*file));
    }
    return files;
}

OrderedJson serialize_recent_files(std::vector<RecentFile> const& files)
{
    OrderedJson list = OrderedJson::array();
    for (auto const& file : files)
        list.push_back({ { "path", file.path }, { "name", file.name }, { "size", file.size }, { "openedAt", file.opened_at } });
    return list;
}

std::vector<RecentFile> load_recent_files() { return read_recent_files(load_store_json(RECENTS_KEY, Json::array())); }

std::vector<RecentFile> add_recent_file(std::string const& path, std::string const& name, std::uint64_t size, SystemTime now)
{
    auto const lock = lock_store_document(RECENTS_KEY);
    auto const document = read_store_document(RECENTS_KEY, Json::array());
    auto files = read_recent_files(document ? *document : Json::array());
    // Reopening a file moves it to the front: its old entry, matched by exact path, is removed
    // before the new one with the current time is inserted, and the list is cut to
    // MAX_RECENT_FILES.
    std::erase_if(files, [&](RecentFile const& file) { return file.path == path; });
    files.insert(files.begin(), RecentFile { path, name, size, rfc3339_utc(now) });
    if (files.size() > MAX_RECENT_FILES)
        files.resize(MAX_RECENT_FILES);

    Json stored = Json::array();
    for (auto const& file : files)
        stored.push_back({ { "path", file.path }, { "name", file.name }, { "size", file.size }, { "openedAt", file.opened_at } });
    // A list that exists but cannot be read is left as it is rather than replaced by this one entry.
    if (document)
        (void)save_store_json(RECENTS_KEY, stored);
    return files;
}

} // namespace vone::core
