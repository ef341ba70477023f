#include "zip_reader.h"

#include "core/c_handle.h"
#include "core/fill.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

namespace vone::docs {

namespace {

using ArchivePtr = CHandle<zip_t, zip_discard>;
using EntryPtr = CHandle<zip_file_t, [](zip_file_t* file) { zip_fclose(file); }>;

// libzip's own text for an error code, without the system's part.
std::string libzip_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// libzip's text for an error, its system part (which libzip would take from strerror in the user's
// locale) in English as every system text the pages receive.
std::string libzip_text(zip_error_t* error)
{
    std::string text = libzip_text(zip_error_code_zip(error));
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        text.append(": ").append(sys::describe_errno(zip_error_code_system(error)));
    else if (zip_error_system_type(error) == ZIP_ET_ZLIB)
        text = zip_error_strerror(error);
    return text;
}

// The end of the longest prefix made of whole UTF-8 sequences, for a text cut at a byte count.
std::size_t whole_sequences_end(std::string_view bytes)
{
    std::size_t end = bytes.size();
    std::size_t back = 0;
    while (back < 3 && end > back && (static_cast<unsigned char>(bytes[end - back - 1]) & 0xC0) == 0x80)
        ++back;
    if (end > back) {
        auto const lead = static_cast<unsigned char>(bytes[end - back - 1]);
        std::size_t const length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > back + 1)
            return end - back - 1;
    }
    return end;
}

} // namespace

struct ZipReader::Impl {
    ArchivePtr archive;
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

Result<ZipReader> ZipReader::open(std::string const& path, ZipOpenTexts const& texts)
{
    // A named pipe or a device would hold the caller for good: only regular files are opened.
    auto fd = sys::open_regular_file(path);
    if (!fd)
        return Error { fill(texts.open_failed, fd.error().text), fd.error().os_error };
    // libzip takes an empty file for an empty archive; it is no office package, and saying so is
    // clearer than reporting its parts missing.
    struct stat st { };
    if (::fstat(fd->get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        return Error { fill(texts.invalid_archive, libzip_text(ZIP_ER_NOZIP)) };
    int code = 0;
    zip_t* archive = zip_fdopen(fd->get(), ZIP_RDONLY, &code);
    if (!archive)
        return Error { fill(texts.invalid_archive, libzip_text(code)) };
    // libzip owns the descriptor from here on and closes it with the archive.
    (void)fd->release();
    auto impl = std::make_unique<Impl>();
    impl->archive.reset(archive);
    return ZipReader(std::move(impl));
}

std::size_t ZipReader::entry_count() const
{
    auto const count = zip_get_num_entries(m_impl->archive.get(), 0);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

std::optional<std::string> ZipReader::entry_name(std::size_t index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_impl->archive.get(), index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return std::nullopt;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return std::nullopt;
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
        return std::nullopt;
    return std::string(st.name);
}

std::optional<std::size_t> ZipReader::find(std::string_view name) const
{
    std::string const key(name);
    auto const index = zip_name_locate(m_impl->archive.get(), key.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0 || !entry_name(static_cast<std::size_t>(index)))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

EntryText ZipReader::read_text(std::size_t index, std::uint64_t limit) const
{
    EntryText out;
    EntryPtr entry(zip_fopen_index(m_impl->archive.get(), index, 0));
    if (!entry) {
        out.error = Error { libzip_text(zip_get_error(m_impl->archive.get())) };
        return out;
    }
    std::string bytes;
    // The size the archive announces saves copies of a large part while it grows; it is only a hint.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_impl->archive.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, limit + 1)));
    char buffer[65536];
    for (;;) {
        // One byte past the limit tells an entry of exactly the limit from a larger one.
        std::uint64_t const room = limit + 1 - bytes.size();
        auto const wanted = static_cast<zip_uint64_t>(std::min<std::uint64_t>(sizeof buffer, room));
        auto const n = zip_fread(entry.get(), buffer, wanted);
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(entry.get());
            out.error = Error { zip_error_code_zip(error) == ZIP_ER_CRC ? std::string("Invalid checksum") : libzip_text(error) };
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            bytes.resize(whole_sequences_end(std::string_view(bytes).substr(0, limit)));
            out.over_limit = true;
            out.error = Error { "entry too large" };
            break;
        }
    }
    if (core::is_valid_utf8(bytes)) {
        out.text = std::move(bytes);
    } else if (!out.error) {
        out.error = Error { "stream did not contain valid UTF-8" };
    }
    return out;
}

} // namespace vone::docs
