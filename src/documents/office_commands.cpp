/*
 * Binds the six read and write commands for the three office formats. Reads go through
 * read_command, which lists the file in the recents and hands the reader's result to the page.
 * Writes go through write_command, which decodes every record, calls the format's writer, then
 * lists the file with the size written. The format-specific work lives in the readers, writers and
 * decoders; this file only picks them and the recents name.
 */
#include "office_commands.h"

#include "docx_reader.h"
#include "docx_writer.h"
#include "office_paths.h"
#include "office_records.h"
#include "ooxml_texts.h"
#include "pptx_reader.h"
#include "pptx_writer.h"
#include "xlsx_reader.h"
#include "xlsx_writer.h"

#include "core/recents.h"
#include "core/sys.h"

namespace vone::docs {

namespace {

using core::CommandResult;
using core::Invocation;
using core::OrderedJson;

// The file enters the recents before it is read, so that a file that fails to open is still listed.
template <typename Reader>
CommandResult read_command(Invocation& args, std::string_view default_name, Reader reader)
{
    auto const path = args.text("filePath");
    auto const st = sys::stat(path);
    // A path that cannot be stat'ed is still listed, with size 0, and a failure of the recents is
    // ignored so it never blocks the read.
    std::uint64_t const size = st ? static_cast<std::uint64_t>(st->st_size) : 0;
    (void)core::add_recent_file(path, recents_name(path, default_name), size);
    return core::reply(reader(path));
}

// Every record is decoded before anything is written: one bad record rejects the whole call.
template <typename Record, typename Decode, typename Writer>
CommandResult write_command(Invocation& args, std::string_view list_key, std::string_view default_name, Decode decode,
    Writer writer)
{
    auto const path = args.text("filePath");
    std::vector<Record> records;
    for (auto const& element : args.member(list_key)) {
        auto record = decode(element);
        // The reason is reported against the list key, such as "blocks", and nothing is written.
        if (!record)
            return args.reject(list_key, record.error());
        records.push_back(std::move(record).value());
    }
    auto size = writer(path, std::move(records));
    // A failed write leaves the recents untouched.
    if (!size)
        return std::move(size).error();
    (void)core::add_recent_file(path, recents_name(path, default_name), *size);
    return OrderedJson(*size);
}

CommandResult engine_read_docx(Invocation& args) { return read_command(args, texts::DOCX_RECENTS_NAME, read_docx); }

CommandResult engine_write_docx(Invocation& args)
{
    // Record cannot be deduced from the arguments, so each write command names it explicitly.
    return write_command<DocxBlock>(args, "blocks", texts::DOCX_RECENTS_NAME, decode_docx_block, write_docx);
}

CommandResult engine_read_xlsx(Invocation& args) { return read_command(args, texts::XLSX_RECENTS_NAME, read_xlsx); }

CommandResult engine_write_xlsx(Invocation& args)
{
    return write_command<SheetData>(args, "sheets", texts::XLSX_RECENTS_NAME, decode_sheet_data, write_xlsx);
}

CommandResult engine_read_pptx(Invocation& args) { return read_command(args, texts::PPTX_RECENTS_NAME, read_pptx); }

CommandResult engine_write_pptx(Invocation& args)
{
    return write_command<PptxSlideData>(args, "slides", texts::PPTX_RECENTS_NAME, decode_pptx_slide_data, write_pptx);
}

} // namespace

void bind_office_commands(core::CommandBindings& bindings)
{
    bindings.bind("engine_read_docx", engine_read_docx);
    bindings.bind("engine_write_docx", engine_write_docx);
    bindings.bind("engine_read_xlsx", engine_read_xlsx);
    bindings.bind("engine_write_xlsx", engine_write_xlsx);
    bindings.bind("engine_read_pptx", engine_read_pptx);
    bindings.bind("engine_write_pptx", engine_write_pptx);
}

} // namespace vone::docs
