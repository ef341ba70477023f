/*
 * Maps local paths to asset-scheme URLs and decides whether a requested file may be served. A
 * request path is percent-decoded and canonicalised with realpath, then checked against excluded
 * folders before roots, and finally required to be a regular file.
 */
#include "asset_scope.h"

#include "asset_types.h"
#include "core/fill.h"
#include "core/query_decode.h"
#include "core/sys.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace vone::desktop {

namespace {

// A folder matches itself or any path continuing it after a slash, so "/data" covers "/data/x" but
// not "/database"; an empty folder matches nothing and "/" matches everything.
bool inside(std::string_view path, std::string_view folder)
{
    if (folder.empty())
        return false;
    if (folder == "/")
        return true;
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

Result<std::string> real_path(std::string const& path)
{
    char buffer[PATH_MAX];
    // realpath resolves ".", ".." and symbolic links and fails when the path does not exist, so a
    // missing file ends here with the system error.
    if (!::realpath(path.c_str(), buffer))
        return sys::os_error(errno);
    return std::string(buffer);
}

} // namespace

std::string asset_url(std::string_view path)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out = "vone-asset://localhost/";
    for (unsigned char c : path) {
        // The characters that encodeURIComponent leaves alone.
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // Each byte outside that set becomes %XX in upper-case hex, so the path "/a b" gives
            // "%2Fa%20b".
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

bool path_in_scope(std::string_view canonical_path, AssetScope const& scope)
{
    // Exclusions are tried first so that an excluded folder inside a root still wins.
    for (auto const& excluded : scope.excluded) {
        if (inside(canonical_path, excluded))
            return false;
    }
    for (auto const& root : scope.roots) {
        if (inside(canonical_path, root))
            return true;
    }
    return false;
}

Result<std::string> resolve_asset_request(std::string_view url_path, AssetScope const& scope)
{
    auto path = core::percent_decode(url_path.starts_with("/") ? url_path.substr(1) : url_path);
    // A decoded NUL is refused because the C string handed to realpath would end there.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return Error { fill("not an absolute path: {}", path) };
    auto canonical = VONE_TRY(real_path(path));
    if (!path_in_scope(canonical, scope))
        return Error { fill("outside the asset scope: {}", path) };
    auto const info = VONE_TRY(sys::stat(canonical));
    if (!S_ISREG(info.st_mode))
        return Error { fill("not a regular file: {}", path) };
    return canonical;
}

std::string canonical_folder(std::string_view path)
{
    if (path.empty())
        return {};
    auto canonical = real_path(std::string(path));
    if (!canonical)
        return {};
    auto info = sys::stat(canonical.value());
    if (!info || !S_ISDIR(info->st_mode))
        return {};
    return std::move(canonical).value();
}

} // namespace vone::desktop
