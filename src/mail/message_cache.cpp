/*
 * Maps an account and a folder to a cache file under the application's data folder, and writes or
 * reads that folder's listing there as JSON. The path comes from the account id and folder name
 * passed through safe_name. Writing creates the parent folder first and replaces the file through
 * a temporary one. Reading hands the file's text to the record decoder.
 */
#include "message_cache.h"

#include "core/store.h"
#include "core/sys.h"

#include <sys/stat.h>

namespace vone::mail {

namespace {

constexpr mode_t CACHE_FOLDER_MODE = 0700;
constexpr mode_t CACHE_FILE_MODE = 0600;

bool is_ascii_alphanumeric(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// One "_" per character, whatever its length in UTF-8: continuation bytes add nothing.
std::string safe_name(std::string_view name, bool keep_underscore)
{
    std::string out;
    out.reserve(name.size());
    for (char const c : name) {
        auto const byte = static_cast<unsigned char>(c);
        // Bytes of the form 10xxxxxx are UTF-8 continuation bytes and are dropped, so "é" (0xC3
        // 0xA9) gives a single "_"; every other byte outside the kept set, "/" and "." included,
        // becomes "_".
        if (is_ascii_alphanumeric(byte) || (keep_underscore && c == '_'))
            out += c;
        else if ((byte & 0xC0) != 0x80)
            out += '_';
    }
    return out;
}

std::string cache_folder() { return core::app_data_dir() + "/mail-cache"; }

} // namespace

std::string message_cache_path(std::string_view account_id, std::string_view folder)
{
    return cache_folder() + "/" + safe_name(account_id, true) + "_" + safe_name(folder, false) + ".json";
}

std::string message_cache_text(std::vector<MailMessageDto> const& messages)
{
    core::OrderedJson const list = messages;
    return list.dump(2, ' ', false, core::OrderedJson::error_handler_t::replace);
}

void write_message_cache(std::string const& path, std::vector<MailMessageDto> const& messages)
{
    // A path without "/" creates no folder and goes straight to the write.
    auto const slash = path.rfind('/');
    if (slash != std::string::npos)
        (void)sys::make_dirs(path.substr(0, slash), CACHE_FOLDER_MODE);
    // Written through a temporary file, so that a listing cut short never leaves half a cache behind.
    (void)sys::write_file_atomic(path, message_cache_text(messages), CACHE_FILE_MODE, sys::Durability::NoFsync);
}

Result<std::vector<MailMessageDto>> read_message_cache(std::string const& path)
{
    auto const text = VONE_TRY(sys::read_file(path));
    return decode_mail_message_list(text);
}

} // namespace vone::mail
