#include "store.h"

#include "fill.h"
#include "sys.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vone::core {

namespace {

constexpr std::string_view LEGACY_FOLDER_NAME = "Velmarix One";
constexpr std::size_t MAX_DEPTH = MAX_JSON_DEPTH;
constexpr mode_t FOLDER_MODE = 0700;
constexpr mode_t DOCUMENT_MODE = 0600;

std::string non_empty_env(char const* name)
{
    char const* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string home_from_user_database()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

std::string config_base()
{
    std::string xdg = non_empty_env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/')
        return xdg;
    std::string home = non_empty_env("HOME");
    if (home.empty())
        home = home_from_user_database();
    if (home.empty())
        return ".";
    return home + "/.config";
}

bool exists(std::string const& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

// Earlier versions created the folder and its documents readable by every user; the documents hold
// mail and vault data, so they are narrowed to the owner.
void tighten_permissions(std::string const& folder)
{
    ::chmod(folder.c_str(), FOLDER_MODE);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (auto const* entry = ::readdir(dir)) {
        std::string_view const name = entry->d_name;
        bool const is_document = name.size() > 5 && name.substr(name.size() - 5) == ".json";
        if (!is_document && name != ".local.key")
            continue;
        std::string const path = folder + "/" + std::string(name);
        struct stat st { };
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::chmod(path.c_str(), DOCUMENT_MODE);
    }
    ::closedir(dir);
}

std::size_t nesting_depth(std::string_view text)
{
    std::size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char const c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

std::string document_path(std::string_view key) { return app_data_dir() + "/" + std::string(key) + ".json"; }

} // namespace

std::string app_data_dir()
{
    std::string const base = config_base();
    std::string const folder = base + "/" + std::string(PRODUCT_NAME);
    std::string const legacy = base + "/" + std::string(LEGACY_FOLDER_NAME);
    if (!exists(folder) && exists(legacy))
        ::rename(legacy.c_str(), folder.c_str());
    // Asked for on every read and write of a document: folders are made only when missing, as making a
    // path tries every one of its parents.
    if (!exists(folder))
        (void)sys::make_dirs(folder, FOLDER_MODE);
    for (char const* sub : { "mail-cache", "documents", "fonts" }) {
        if (std::string const path = folder + "/" + sub; !exists(path))
            (void)sys::make_dirs(path, 0777);
    }
    // A folder that others can enter was made by an earlier version: narrow it and its documents.
    struct stat st { };
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        tighten_permissions(folder);
    return folder;
}

bool is_valid_store_key(std::string_view key)
{
    if (key.empty() || key.size() > 100 || key.front() == '.')
        return false;
    for (char const c : key) {
        bool const ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<Json> parse_store_text(std::string_view text)
{
    if (nesting_depth(text) > MAX_DEPTH)
        return std::nullopt;
    // The parser refuses invalid UTF-8 inside strings and any byte but white space after the value.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

Json load_store_json(std::string_view key, Json fallback)
{
    if (!is_valid_store_key(key))
        return fallback;
    auto text = sys::read_file(document_path(key));
    if (!text)
        return fallback;
    auto value = parse_store_text(*text);
    if (!value)
        return fallback;
    return std::move(*value);
}

std::unique_lock<std::mutex> lock_store_document(std::string_view key)
{
    // One mutex per document name, created on first use and kept for the life of the process; the map
    // never erases, so a returned mutex stays valid.
    static std::mutex table_lock;
    static std::map<std::string, std::mutex, std::less<>> locks;
    std::mutex* document_lock = nullptr;
    {
        std::lock_guard const guard(table_lock);
        document_lock = &locks[std::string(key)];
    }
    return std::unique_lock(*document_lock);
}

Result<Json> read_store_document(std::string_view key, Json missing)
{
    if (!is_valid_store_key(key))
        return Error { fill("Clé de stockage invalide : {}", key) };
    auto text = sys::read_file(document_path(key));
    if (!text) {
        if (text.error().os_error == ENOENT)
            return missing;
        return std::move(text).error();
    }
    auto value = parse_store_text(*text);
    if (!value)
        return Error { fill("Document illisible : {}", key) };
    return std::move(*value);
}

std::string store_text(Json const& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

Result<void> save_store_json(std::string_view key, Json const& value)
{
    if (!is_valid_store_key(key))
        return Error { fill("Clé de stockage invalide : {}", key) };
    // A document nested deeper than the store reads back would be written only to load as empty.
    if (nested_deeper_than(value, MAX_JSON_DEPTH))
        return Error { fill("Valeur trop imbriquée pour le stockage : plus de {} niveaux.", MAX_JSON_DEPTH) };
    // Documents hold mail and vault data: they are always the user's alone, whatever mode an earlier
    // version left on the file.
    return sys::write_file_atomic(document_path(key), store_text(value), DOCUMENT_MODE, sys::Durability::Fsync,
        sys::ExistingMode::Replace);
}

} // namespace vone::core
