// libFuzzer target: the ZIP reader and the three package readers on any file.
#include "documents/docx_reader.h"
#include "documents/pptx_reader.h"
#include "documents/xlsx_reader.h"
#include "documents/zip_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // The process id in the name keeps parallel fuzzing processes from sharing one file. Because
    // the path is static, it is built once per process.
    static std::string const path = "/tmp/vone-office-fuzz-" + std::to_string(::getpid()) + ".zip";
    // The readers take a path, so every input is first written to a file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    if (auto archive = vone::docs::ZipReader::open(path, { "{}", "{}" })) {
        // At most 64 entries and 1 << 20 bytes per entry are read, which bounds the work per
        // input.
        for (std::size_t i = 0; i < archive->entry_count() && i < 64; ++i) {
            if (archive->entry_name(i))
                (void)archive->read_text(i, 1 << 20);
        }
    }
    (void)vone::docs::read_docx(path);
    (void)vone::docs::read_xlsx(path);
    (void)vone::docs::read_pptx(path);
    ::unlink(path.c_str());
    return 0;
}
