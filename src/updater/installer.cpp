#include "updater/installer.h"

#include "core/ascii_text.h"
#include "core/c_handle.h"
#include "core/child_process.h"
#include "core/endpoints.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "updater/texts.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vone::updater {

namespace {

using core::ascii_lower;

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

using DigestCtxPtr = CHandle<EVP_MD_CTX, EVP_MD_CTX_free>;

std::string hex_of(unsigned char const (&digest)[SHA256_DIGEST_LENGTH]);

// A SHA-256 digest fed piece by piece.
class DigestContext {
public:
    DigestContext()
        : m_context(EVP_MD_CTX_new())
    {
        m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1;
    }
    void update(std::string_view piece)
    {
        m_ok = m_ok && EVP_DigestUpdate(m_context.get(), piece.data(), piece.size()) == 1;
    }
    // Lower-case hexadecimal; empty when the library failed, which matches no digest.
    std::string finish()
    {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        unsigned int length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1 || length != SHA256_DIGEST_LENGTH)
            return {};
        return hex_of(digest);
    }

private:
    DigestCtxPtr m_context;
    bool m_ok = false;
};

std::string hex_of(unsigned char const (&digest)[SHA256_DIGEST_LENGTH])
{
    constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += HEX[byte >> 4];
        text += HEX[byte & 0x0F];
    }
    return text;
}

// The manifest is a small document: a larger answer is not one, and is never read whole.
FetchSettings manifest_settings(FetchSettings settings)
{
    settings.max_response_bytes = std::min(settings.max_response_bytes, MAX_MANIFEST_BYTES);
    return settings;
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

Error write_failed(int os_error) { return Error { fill(texts::WRITE_FAILED, sys::error_to_string(os_error)), os_error }; }

// The one folder where this user's downloads go, "Velmarix-Suite-Update-{uid}" in the temporary
// folder, opened without following a link. It is created private; an existing one must be a real
// folder owned by this user, and is narrowed to the user when others could enter it, so that no one
// else can have planted or can swap the file that is about to run.
Result<UniqueFd> open_download_folder()
{
    char const* tmpdir = std::getenv("TMPDIR");
    std::string const folder
        = fill("{}/Velmarix-Suite-Update-{}", tmpdir && *tmpdir ? tmpdir : "/tmp", static_cast<unsigned long>(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return write_failed(errno);
    auto fd = sys::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!fd)
        return write_failed(fd.error().os_error);
    struct stat st { };
    if (::fstat(fd->get(), &st) != 0)
        return write_failed(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return write_failed(EPERM);
    if ((st.st_mode & 077) != 0 && ::fchmod(fd->get(), 0700) != 0)
        return write_failed(errno);
    return std::move(fd).value();
}

// Hashes what the descriptor holds from its start.
Result<std::string> sha256_of(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return sys::os_error(errno);
    DigestContext context;
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t const n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return sys::os_error(errno);
        }
        if (n == 0)
            break;
        context.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return context.finish();
}

struct Download {
    std::string path;
    std::uint64_t size = 0;
    std::string digest; // of the bytes received
};

// Streams the installer at address into "Velmarix-Suite-Update.{extension}.part" in the download
// folder while hashing it, then checks its size and digest (after reading it back from the disk) and
// renames it over the previous download of the same kind. Nothing is left behind on failure.
Result<Download> download_installer(std::string_view address, std::string_view extension, std::string const& manifest_digest,
    mode_t mode, FetchSettings const& settings)
{
    auto const folder = VONE_TRY(open_download_folder());
    char const* tmpdir = std::getenv("TMPDIR");
    std::string const folder_path
        = fill("{}/Velmarix-Suite-Update-{}", tmpdir && *tmpdir ? tmpdir : "/tmp", static_cast<unsigned long>(::geteuid()));
    std::string const name = fill("Velmarix-Suite-Update.{}", extension);
    std::string const partial = name + ".part";

    ::unlinkat(folder.get(), partial.c_str(), 0);
    int const raw = ::openat(folder.get(), partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (raw < 0)
        return write_failed(errno);
    UniqueFd file(raw);
    bool kept = false;
    ScopeExit remove_partial([&] {
        if (!kept)
            ::unlinkat(folder.get(), partial.c_str(), 0);
    });

    DigestContext context;
    std::uint64_t size = 0;
    VONE_TRY_VOID(https_get_streamed(address, INSTALLER_REDIRECTS, settings, [&](std::string_view piece) -> Result<void> {
        if (auto written = sys::write_all(file.get(), piece); !written)
            return write_failed(written.error().os_error);
        context.update(piece);
        size += piece.size();
        return {};
    }));
    std::string const received_hex = context.finish();

    if (size < MINIMUM_INSTALLER_BYTES)
        return text_error(texts::DOWNLOAD_INCOMPLETE);
    auto const digest = normalised_digest(manifest_digest);
    if (!digest)
        return text_error(texts::DIGEST_INVALID);
    if (received_hex != *digest)
        return Error { fill(texts::DIGEST_MISMATCH, *digest, received_hex) };
    if (::fsync(file.get()) != 0)
        return write_failed(errno);
    // Proved again from the disk, as it will run.
    auto const stored = sha256_of(file.get());
    if (!stored)
        return write_failed(stored.error().os_error);
    if (*stored != *digest)
        return write_failed(EIO);
    if (::fchmod(file.get(), mode) != 0)
        return write_failed(errno);
    if (::renameat(folder.get(), partial.c_str(), folder.get(), name.c_str()) != 0)
        return write_failed(errno);
    kept = true;
    return Download { folder_path + "/" + name, size, *digest };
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
    auto source = sys::open(saved, O_RDONLY | O_NOFOLLOW);
    if (!source)
        return false;
    ::unlink(replacement.c_str());
    {
        auto fd = sys::open(replacement, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0700);
        if (!fd)
            return false;
        // Copied in pieces: an installer is never held whole in memory.
        std::vector<char> buffer(65536);
        for (;;) {
            ssize_t const n = ::read(source->get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (n > 0 && !sys::write_all(fd->get(), std::string_view(buffer.data(), static_cast<std::size_t>(n))))) {
                ::unlink(replacement.c_str());
                return false;
            }
            if (n == 0)
                break;
        }
        if (::fsync(fd->get()) != 0 || ::fchmod(fd->get(), 0755) != 0) {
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

// The AppImage this program runs from, when it runs from one: the runtime sets APPDIR to the
// mounted image, which then holds this executable, and APPIMAGE to the image file. Either variable
// alone proves nothing: any process may set them, and APPIMAGE naming a document must never get
// that document replaced by the installer.
std::optional<std::string> running_appimage()
{
    char const* appdir = std::getenv("APPDIR");
    char const* appimage = std::getenv("APPIMAGE");
    if (!appdir || !*appdir || !appimage || !*appimage)
        return std::nullopt;
    CHandle<char, std::free> mount(::realpath(appdir, nullptr));
    CHandle<char, std::free> executable(::realpath("/proc/self/exe", nullptr));
    if (!mount || !executable)
        return std::nullopt;
    std::string const prefix = std::string(mount.get()) + "/";
    if (!std::string_view(executable.get()).starts_with(prefix))
        return std::nullopt;
    struct stat st { };
    if (::lstat(appimage, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return std::string(appimage);
}

Result<void> start_appimage(std::string const& saved)
{
    std::string program = saved;
    if (auto const appimage = running_appimage()) {
        if (replace_running_appimage(saved, *appimage))
            program = *appimage;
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
    return hex_of(digest);
}

UpdateInfo check_for_update(FetchSettings const& settings)
{
    try {
        auto const body = https_get_following(manifest_url(), MANIFEST_REDIRECTS, manifest_settings(settings));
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

    auto const manifest_body = VONE_TRY(https_get_following(manifest_url(), MANIFEST_REDIRECTS, manifest_settings(settings)));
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

    // Only an installer that Linux can start is made executable; the others are kept as data.
    mode_t const mode = row->kind == Kind::AppImage ? 0700 : 0600;
    auto const download = VONE_TRY(download_installer(address, row->extension, manifest_digest, mode, settings));
    std::string const& path = download.path;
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
