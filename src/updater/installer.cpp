#include "updater/installer.h"

#include "core/child_process.h"
#include "core/endpoints.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "updater/texts.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vone::updater {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MINIMUM_INSTALLER_BYTES = 100'000;
constexpr std::uint8_t MANIFEST_REDIRECTS = 3;
constexpr std::uint8_t INSTALLER_REDIRECTS = 4;

enum class Kind { Msi, Exe, Dmg, AppImage, Deb };

struct KindRow {
    std::string_view ending;
    Kind kind;
    std::string_view extension;
};
constexpr KindRow KINDS[] = {
    { ".msi", Kind::Msi, "msi" },
    { ".exe", Kind::Exe, "exe" },
    { ".dmg", Kind::Dmg, "dmg" },
    { ".appimage", Kind::AppImage, "AppImage" },
    { ".deb", Kind::Deb, "deb" },
};

Error text_error(std::string_view text) { return Error { std::string(text) }; }

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string expected_digest(UpdateManifest const& manifest, Kind kind)
{
    switch (kind) {
    case Kind::Msi:
        return manifest.windows ? manifest.windows->msi_sha256 : std::string();
    case Kind::Exe:
        return manifest.windows ? manifest.windows->exe_sha256 : std::string();
    case Kind::Dmg:
        return manifest.macos ? manifest.macos->dmg_sha256 : std::string();
    case Kind::AppImage:
        return manifest.linux_links ? manifest.linux_links->appimage_sha256 : std::string();
    case Kind::Deb:
        return manifest.linux_links ? manifest.linux_links->deb_sha256 : std::string();
    }
    return {};
}

// The digest text trimmed and lower-cased, or nothing when it is not 64 hexadecimal digits.
std::optional<std::string> normalised_digest(std::string_view text)
{
    auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::string digest = ascii_lower(text);
    if (digest.size() != 64)
        return std::nullopt;
    for (char c : digest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return digest;
}

// A started installer is not waited for by the caller, but it must not stay a zombie: a detached
// thread owns it and reaps it when it ends. Its output goes nowhere, as nobody reads it.
Result<void> start_detached(std::string const& program, std::vector<std::string> const& args)
{
    core::ChildOptions options;
    options.standard_output = core::Output::Discard;
    options.standard_error = core::Output::Discard;
    auto child = VONE_TRY(core::ChildProcess::spawn(program, args, options));
    std::thread([child = std::move(child)]() mutable { (void)child.wait(); }).detach();
    return {};
}

// Writes the installer into a folder that only this user can enter, created afresh for this
// download, so that no other user can have planted or swapped the file; the file itself is created
// exclusively, synced, read back and proved again before anything may run it.
Result<std::string> save_installer(std::string_view body, std::string_view extension, std::string const& digest,
    mode_t mode)
{
    char const* tmpdir = std::getenv("TMPDIR");
    std::string pattern = fill("{}/Velmarix-Suite-Update-XXXXXX", tmpdir && *tmpdir ? tmpdir : "/tmp");
    if (!mkdtemp(pattern.data()))
        return Error { fill(texts::WRITE_FAILED, sys::error_to_string(errno)), errno };
    std::string const path = fill("{}/Velmarix-Suite-Update.{}", pattern, extension);
    auto const fail = [&](int os_error) {
        ::unlink(path.c_str());
        ::rmdir(pattern.c_str());
        return Error { fill(texts::WRITE_FAILED, sys::error_to_string(os_error)), os_error };
    };
    {
        auto fd = sys::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (!fd)
            return fail(fd.error().os_error);
        if (auto written = sys::write_all(fd->get(), body); !written)
            return fail(written.error().os_error);
        if (::fsync(fd->get()) != 0 || ::fchmod(fd->get(), mode) != 0)
            return fail(errno);
    }
    auto const saved = sys::read_file(path);
    if (!saved)
        return fail(saved.error().os_error);
    if (sha256_hex(*saved) != digest)
        return fail(EIO);
    return path;
}

Result<void> start_deb(std::string const& path)
{
    if (start_detached("pkexec", { "dpkg", "-i", path }))
        return {};
    auto const opened = start_detached("xdg-open", { path });
    if (!opened)
        return Error { fill(texts::DEB_START_FAILED, opened.error().text), opened.error().os_error };
    return {};
}

// The running AppImage's name with its last extension replaced by "AppImage.new".
std::string replacement_name(std::string const& appimage)
{
    fs::path path(appimage);
    path.replace_extension("AppImage.new");
    return path.string();
}

// Puts the new version in place of the running AppImage: a copy beside it, made executable, then
// renamed over it. Returns false when the old file is left as it was.
bool replace_running_appimage(std::string const& saved, std::string const& appimage)
{
    std::string const replacement = replacement_name(appimage);
    auto const contents = sys::read_file(saved);
    if (!contents)
        return false;
    ::unlink(replacement.c_str());
    {
        auto fd = sys::open(replacement, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (!fd)
            return false;
        if (!sys::write_all(fd->get(), *contents) || ::fsync(fd->get()) != 0 || ::fchmod(fd->get(), 0755) != 0) {
            ::unlink(replacement.c_str());
            return false;
        }
    }
    if (::rename(replacement.c_str(), appimage.c_str()) != 0) {
        ::unlink(replacement.c_str());
        return false;
    }
    return true;
}

Result<void> start_appimage(std::string const& saved)
{
    std::string program = saved;
    if (char const* appimage = std::getenv("APPIMAGE"); appimage && *appimage) {
        if (replace_running_appimage(saved, appimage))
            program = appimage;
    }
    auto const started = start_detached(program, {});
    if (!started)
        return Error { fill(texts::APPIMAGE_START_FAILED, started.error().text), started.error().os_error };
    return {};
}

Result<void> start_other(std::string const& saved)
{
    auto const started = start_detached(saved, {});
    if (!started)
        return Error { fill(texts::INSTALLER_START_FAILED, started.error().text), started.error().os_error };
    return {};
}

} // namespace

std::string sha256_hex(std::string_view bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), digest);
    constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += HEX[byte >> 4];
        text += HEX[byte & 0x0F];
    }
    return text;
}

UpdateInfo check_for_update(FetchSettings const& settings)
{
    try {
        auto const body = https_get_following(manifest_url(), MANIFEST_REDIRECTS, settings);
        if (!body)
            return offline_update_info();
        auto const manifest = read_update_manifest(*body);
        if (!manifest)
            return offline_update_info();
        return online_update_info(*manifest);
    } catch (...) {
        // The check answers the offline record whatever happens, never an error.
        return offline_update_info();
    }
}

Result<std::string> download_and_run_update(std::string_view address, FetchSettings const& settings)
{
    std::string const prefix = fill("https://{}/", core::MAKER_WEB_HOST);
    if (!address.starts_with(prefix))
        return Error { fill(texts::ADDRESS_NOT_ALLOWED, core::MAKER_WEB_HOST) };

    auto const manifest_body = VONE_TRY(https_get_following(manifest_url(), MANIFEST_REDIRECTS, settings));
    auto const manifest = read_update_manifest(manifest_body);
    if (!manifest)
        return text_error(texts::MANIFEST_INVALID);

    std::string const lower = ascii_lower(address);
    KindRow const* row = nullptr;
    for (auto const& candidate : KINDS) {
        if (lower.ends_with(candidate.ending)) {
            row = &candidate;
            break;
        }
    }
    if (!row)
        return text_error(texts::UNSUPPORTED_FORMAT);
    std::string const manifest_digest = expected_digest(*manifest, row->kind);

    auto const body = VONE_TRY(https_get_following(address, INSTALLER_REDIRECTS, settings));
    if (body.size() < MINIMUM_INSTALLER_BYTES)
        return text_error(texts::DOWNLOAD_INCOMPLETE);
    auto const digest = normalised_digest(manifest_digest);
    if (!digest)
        return text_error(texts::DIGEST_INVALID);
    std::string const received = sha256_hex(body);
    if (received != *digest)
        return Error { fill(texts::DIGEST_MISMATCH, *digest, received) };

    // Only an installer that Linux can start is made executable; the others are kept as data.
    mode_t const mode = row->kind == Kind::AppImage ? 0700 : 0600;
    auto const path = VONE_TRY(save_installer(body, row->extension, *digest, mode));
    switch (row->kind) {
    case Kind::Deb:
        VONE_TRY_VOID(start_deb(path));
        break;
    case Kind::AppImage:
        VONE_TRY_VOID(start_appimage(path));
        break;
    default:
        VONE_TRY_VOID(start_other(path));
        break;
    }
    return core::to_lossy_utf8(path);
}

} // namespace vone::updater
