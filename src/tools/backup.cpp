#include "backup.h"

#include "app_info.h"
#include "core/fill.h"
#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"
#include "texts.h"

#include <algorithm>

namespace vone::tools {

namespace {

constexpr mode_t BACKUP_FILE_MODE = 0666;

bool holds_object(std::string_view key) { return key == "settings" || key == "mail_prefs"; }

bool is_product_name(core::Json const& app)
{
    return app.is_string() && (app.get_ref<std::string const&>() == "Velmarix Suite" || app.get_ref<std::string const&>() == "Velmarix One");
}

// The reader's description followed by where it stopped: "… at line 3 column 7".
Error parse_failure(std::string_view text, nlohmann::json::parse_error const& failure)
{
    std::string_view description = failure.what();
    // The library's text reads "[json.exception.parse_error.101] parse error at line 3, column 7: …";
    // its prefix means nothing to the user.
    if (auto const colon = description.find(": "); colon != std::string_view::npos)
        description.remove_prefix(colon + 2);
    std::size_t const stop = std::min<std::size_t>(failure.byte, text.size());
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < stop; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return Error { fill("{} at line {} column {}", description, line, column) };
}

} // namespace

Result<void> export_backup(std::string const& file_path, core::SystemTime now)
{
    core::Json backup = core::Json::object();
    backup["app"] = std::string(core::PRODUCT_NAME);
    backup["version"] = std::string(APP_VERSION);
    backup["exportedAt"] = core::rfc3339_utc(now);
    for (auto const key : BACKUP_STORE_KEYS) {
        auto fallback = holds_object(key) ? core::Json::object() : core::Json::array();
        backup[std::string(key)] = core::load_store_json(key, std::move(fallback));
    }
    // A new file gets 0666 less the umask. The file is replaced as a whole, so an earlier backup at
    // the same place is never left half overwritten.
    return sys::write_file_atomic(file_path, core::store_text(backup), BACKUP_FILE_MODE);
}

Result<void> import_backup(std::string const& file_path)
{
    auto const text = VONE_TRY(sys::read_regular_file(file_path));
    if (!core::is_valid_utf8(text))
        return Error { std::string(texts::NOT_UTF8) };
    auto parsed = core::parse_store_text(text);
    if (!parsed) {
        try {
            [[maybe_unused]] auto const reparsed = core::Json::parse(text);
        } catch (nlohmann::json::parse_error const& failure) {
            return parse_failure(text, failure);
        }
        // Valid JSON nested deeper than the store reads back: this program never wrote it, and
        // restoring it would leave a document that loads as empty.
        return Error { std::string(texts::BACKUP_NOT_RECOGNISED) };
    }
    core::Json const& backup = *parsed;
    if (!backup.is_object())
        return Error { std::string(texts::BACKUP_NOT_RECOGNISED) };
    if (auto const app = backup.find("app"); app == backup.end() || !is_product_name(*app))
        return Error { std::string(texts::BACKUP_NOT_RECOGNISED) };
    for (auto const key : BACKUP_STORE_KEYS) {
        auto const member = backup.find(key);
        if (member == backup.end())
            continue;
        // A document that cannot be written keeps what it had; the others are still restored.
        auto const lock = core::lock_store_document(key);
        (void)core::save_store_json(key, *member);
    }
    return {};
}

} // namespace vone::tools
