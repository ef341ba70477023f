/*
 * Builds a ZIP archive entirely in memory. The constructor opens a libzip archive over an empty,
 * growable buffer source. add() queues each entry as a source over bytes held in Impl. finish()
 * closes the archive, which is when libzip deflates and writes every entry, and then reads the
 * finished bytes back out of the buffer. A failure during construction, or any call to finish(),
 * sets the shared failed flag; after that, add() and finish() report "i/o error", so finish() must
 * be the last call.
 */
#include "zip_writer.h"

#include "core/c_handle.h"

#include <deque>
#include <zip.h>

namespace vone::docs {

namespace {

using ArchivePtr = CHandle<zip_t, zip_discard>;
using SourcePtr = CHandle<zip_source_t, zip_source_free>;

// Fixed time and date: with nothing taken from the clock, the same names and contents give the
// same bytes.
constexpr zip_uint16_t DOS_TIME_MIDNIGHT = 0;
// The DOS date keeps the day in bits 0–4, the month in bits 5–8 and the years since 1980 above
// them: day 1 plus month 1 shifted left by five gives 0x0021, with a year field of 0.
constexpr zip_uint16_t DOS_DATE_1980_01_01 = 0x0021;
constexpr zip_uint32_t UNIX_REGULAR_FILE_644 = 0100644;

Error io_error() { return Error { "i/o error" }; }

} // namespace

// The fields are destroyed in reverse order. The archive is discarded first, then the buffer
// reference is dropped, and only then are the contents freed that the archive's sources still
// point into.
struct ZipWriter::Impl {
    std::deque<std::string> contents; // libzip reads the entries' bytes only when the archive closes
    SourcePtr buffer;                 // where the archive is written; kept alive past the close
    ArchivePtr archive;               // discarded unless finish() closed it
    bool failed = false;
};

ZipWriter::ZipWriter()
    : m_impl(std::make_unique<Impl>())
{
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source created with no data starts empty and grows as the archive writes into it.
    m_impl->buffer.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!m_impl->buffer) {
        m_impl->failed = true;
        return;
    }
    // The archive takes one reference to the source; ours keeps the written bytes readable after it.
    zip_source_keep(m_impl->buffer.get());
    zip_error_init(&error);
    // ZIP_TRUNCATE starts an empty archive, whatever the source holds.
    m_impl->archive.reset(zip_open_from_source(m_impl->buffer.get(), ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!m_impl->archive) {
        zip_source_free(m_impl->buffer.get()); // the reference the archive did not take
        m_impl->failed = true;
    }
}

ZipWriter::~ZipWriter() = default;

Result<void> ZipWriter::add(std::string_view name, std::string content)
{
    if (m_impl->failed)
        return io_error();
    zip_t* archive = m_impl->archive.get();
    // A deque never moves its elements on emplace_back, so the pointer handed to libzip stays
    // valid until the close. A vector could reallocate and move the inline bytes of short strings.
    auto const& stored = m_impl->contents.emplace_back(std::move(content));
    zip_source_t* source = zip_source_buffer(archive, stored.data(), stored.size(), 0);
    if (!source)
        return io_error();
    std::string const key(name);
    // Without ZIP_FL_OVERWRITE, a name that was already added makes this fail. On failure the
    // archive has not taken the source, so it is freed here.
    auto const index = zip_file_add(archive, key.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return io_error();
    }
    auto const at = static_cast<zip_uint64_t>(index);
    // The Unix mode sits in the upper 16 bits of the external attributes, hence 0100644 << 16.
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 0) != 0
        || zip_file_set_dostime(archive, at, DOS_TIME_MIDNIGHT, DOS_DATE_1980_01_01, 0) != 0
        || zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, UNIX_REGULAR_FILE_644 << 16) != 0)
        return io_error();
    return {};
}

Result<std::string> ZipWriter::finish()
{
    if (m_impl->failed)
        return io_error();
    m_impl->failed = true; // spent, whatever happens below
    if (zip_close(m_impl->archive.get()) != 0)
        return io_error();
    (void)m_impl->archive.release(); // zip_close freed it

    zip_source_t* buffer = m_impl->buffer.get();
    zip_stat_t st;
    zip_stat_init(&st);
    // After the close, the buffer source holds the complete archive. It is reopened for reading,
    // sized with stat when it can be, and drained in 64 KiB chunks until a read returns 0.
    if (zip_source_open(buffer) != 0)
        return io_error();
    std::string bytes;
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        bytes.reserve(st.size);
    char chunk[65536];
    for (;;) {
        auto const n = zip_source_read(buffer, chunk, sizeof chunk);
        if (n < 0) {
            zip_source_close(buffer);
            return io_error();
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(buffer);
    return bytes;
}

} // namespace vone::docs
