// ZipReader: the entries of a ZIP archive on disk, read whole as UTF-8 text (libzip underneath).
#pragma once

#include "core/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vone::docs {

// No part of a package is inflated beyond this many bytes, so a small crafted file cannot exhaust
// memory.
inline constexpr std::uint64_t MAX_PART_BYTES = 256ull * 1024 * 1024;

// The texts of an opening failure, each with one "{}" for the cause.
struct ZipOpenTexts {
    std::string_view open_failed;     // the file itself: "Ouverture .docx impossible : {}"
    std::string_view invalid_archive; // not a readable archive: "Archive .docx invalide : {}"
};

// What reading one entry gave: the text as far as it could be read (always valid UTF-8, empty when
// the bytes read were not), and the reason when it could not be read whole.
struct EntryText {
    std::string text;
    std::optional<Error> error;
    bool over_limit = false; // the entry inflates to more than the limit; text holds the first part
};

class ZipReader {
public:
    static Result<ZipReader> open(std::string const& path, ZipOpenTexts const& texts);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    std::size_t entry_count() const;

    // The entry's name, or nothing when the entry cannot be opened (encrypted, a compression method
    // that cannot be inflated): such an entry counts as absent.
    std::optional<std::string> entry_name(std::size_t index) const;

    // The index of the entry with exactly this name, when it exists and can be opened.
    std::optional<std::size_t> find(std::string_view name) const;

    // Inflates the entry, counting the bytes, up to `limit`. A checksum mismatch is "Invalid
    // checksum", bytes that are not UTF-8 "stream did not contain valid UTF-8".
    EntryText read_text(std::size_t index, std::uint64_t limit = MAX_PART_BYTES) const;

private:
    struct Impl;
    explicit ZipReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace vone::docs
