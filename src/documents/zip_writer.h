// ZipWriter: builds a whole ZIP archive in memory (libzip underneath). Every entry is deflated at
// the default level and recorded with the date 1980-01-01 00:00, the Unix mode 0100644 and no extra
// field, so the same contents always give the same archive.
#pragma once

#include "core/result.h"

#include <memory>
#include <string>
#include <string_view>

namespace vone::docs {

class ZipWriter {
public:
    ZipWriter();
    ZipWriter(ZipWriter const&) = delete;
    ZipWriter& operator=(ZipWriter const&) = delete;
    ~ZipWriter();

    // Entries keep the order in which they are added. A failure is "i/o error".
    Result<void> add(std::string_view name, std::string content);

    // The archive's bytes; the writer is spent afterwards. A failure is "i/o error".
    Result<std::string> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vone::docs
