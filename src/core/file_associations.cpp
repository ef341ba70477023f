/*
 * Holds the fixed table of file extensions, each with a category and a French description, and
 * writes it out as JSON. register_file_associations builds its result from the table's size and
 * this program's path, read from /proc/self/exe. The to_json overloads emit their keys in a fixed
 * order, which OrderedJson keeps as inserted.
 */
#include "file_associations.h"

#include "text_encoding.h"

#include <array>
#include <climits>
#include <unistd.h>

namespace vone::core {

namespace {

// clang-format off
constexpr std::array<FileAssociation, 39> FILE_ASSOCIATIONS = { {
    { ".pdf",     "pdf",    "Document PDF — Velmarix Suite" },
    { ".docx",    "docs",   "Document Word — Velmarix Suite" },
    { ".doc",     "docs",   "Document Word — Velmarix Suite" },
    { ".rtf",     "docs",   "Document RTF — Velmarix Suite" },
    { ".txt",     "docs",   "Document Texte — Velmarix Suite" },
    { ".md",      "docs",   "Document Markdown — Velmarix Suite" },
    { ".xlsx",    "sheets", "Classeur Excel — Velmarix Suite" },
    { ".xls",     "sheets", "Classeur Excel — Velmarix Suite" },
    { ".csv",     "sheets", "Tableau CSV — Velmarix Suite" },
    { ".pptx",    "slides", "Diaporama — Velmarix Suite" },
    { ".ppt",     "slides", "Diaporama — Velmarix Suite" },
    { ".eml",     "mail",   "Message E-mail — Velmarix Suite" },
    { ".ics",     "cal",    "Calendrier — Velmarix Suite" },
    { ".vcf",     "people", "Fiche Contact — Velmarix Suite" },
    { ".png",     "image",  "Image PNG — Velmarix Suite" },
    { ".jpg",     "image",  "Image JPEG — Velmarix Suite" },
    { ".jpeg",    "image",  "Image JPEG — Velmarix Suite" },
    { ".webp",    "image",  "Image WebP — Velmarix Suite" },
    { ".gif",     "image",  "Image GIF — Velmarix Suite" },
    { ".bmp",     "image",  "Image Bitmap — Velmarix Suite" },
    { ".svg",     "image",  "Image SVG — Velmarix Suite" },
    { ".ico",     "image",  "Icône — Velmarix Suite" },
    { ".avif",    "image",  "Image AVIF — Velmarix Suite" },
    { ".mp4",     "media",  "Vidéo MP4 — Velmarix Suite" },
    { ".mkv",     "media",  "Vidéo MKV — Velmarix Suite" },
    { ".webm",    "media",  "Vidéo WebM — Velmarix Suite" },
    { ".avi",     "media",  "Vidéo AVI — Velmarix Suite" },
    { ".mov",     "media",  "Vidéo MOV — Velmarix Suite" },
    { ".m4v",     "media",  "Vidéo M4V — Velmarix Suite" },
    { ".wmv",     "media",  "Vidéo WMV — Velmarix Suite" },
    { ".ogv",     "media",  "Vidéo OGV — Velmarix Suite" },
    { ".mp3",     "media",  "Audio MP3 — Velmarix Suite" },
    { ".wav",     "media",  "Audio WAV — Velmarix Suite" },
    { ".flac",    "media",  "Audio FLAC — Velmarix Suite" },
    { ".ogg",     "media",  "Audio OGG — Velmarix Suite" },
    { ".m4a",     "media",  "Audio M4A — Velmarix Suite" },
    { ".aac",     "media",  "Audio AAC — Velmarix Suite" },
    { ".opus",    "media",  "Audio Opus — Velmarix Suite" },
    { ".voneenc", "vault",  "Fichier Protégé — Velmarix Suite" },
} };
// clang-format on

} // namespace

// Copies all 39 rows in table order.
std::vector<FileAssociation> file_association_table() { return { FILE_ASSOCIATIONS.begin(), FILE_ASSOCIATIONS.end() }; }

OrderedJson to_json(std::vector<FileAssociation> const& rows)
{
    OrderedJson list = OrderedJson::array();
    for (auto const& row : rows)
        list.push_back({ { "ext", row.ext }, { "cat", row.cat }, { "desc", row.desc } });
    return list;
}

OrderedJson to_json(FileAssociationResult const& result)
{
    // Keys ok, registeredCount and exePath, in that order.
    return { { "ok", result.ok }, { "registeredCount", result.registered_count }, { "exePath", result.exe_path } };
}

std::string executable_path()
{
    // readlink writes no terminating null, so only the returned length of bytes is used; a link
    // that cannot be read gives an empty path instead of an error.
    char buffer[PATH_MAX];
    ssize_t const length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0)
        return {};
    // Bytes of the path that are not UTF-8 are replaced rather than rejected.
    return to_lossy_utf8(std::string_view(buffer, static_cast<std::size_t>(length)));
}

FileAssociationResult register_file_associations()
{
    auto const rows = file_association_table();
    // ok is true here and registeredCount is the table's size, 39; exePath is empty when the link
    // could not be read.
    return FileAssociationResult { true, rows.size(), executable_path() };
}

} // namespace vone::core
