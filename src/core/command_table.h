// The whole command interface of the back end in one place: every command the pages may call,
// with its mode, its arguments in decoding order and the type of its reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vone::core {

// Chosen per command in COMMANDS. Most entries are Sync; SyncUi is used only by sys_copy_text,
// sys_read_clipboard and win_toggle_always_on_top, and Window only by cloud_open_embedded and
// win_open_app_window.
enum class Mode : std::uint8_t {
    Sync,   // runs alone, in call order, on the command thread
    SyncUi, // like Sync, but its body touches the toolkit (clipboard, the calling window): it runs on the UI thread
    Async,  // runs on the job pool; any number at once, replies in any order
    Window, // opens a window: runs on the UI thread without waiting for earlier calls
};

// The kind each argument is decoded as, set by the one matching builder in table. Record and
// RecordList are the only kinds whose ArgSpec also carries a record name.
enum class ArgType : std::uint8_t {
    Text,       // a string
    Bool,       // true or false
    U8,
    U16,
    U32,
    U64,
    Number,     // any number, read as a double
    TextList,   // an array of strings
    Bytes,      // an array of integers 0..255
    Base64,     // standard Base64 text, or the same bytes sent as bytes through the page's byte path
    Json,       // any value, null included
    TextMap,    // an object whose members are all strings
    Record,     // an object (or array in field order) read by the owning subsystem's decoder
    RecordList, // an array of such records
};

// One argument of a command: the key it is read under, its kind, whether it may be absent and, for
// the record kinds, which record decoder reads it. A default-built ArgSpec is a required Text
// argument with an empty key and no record name.
struct ArgSpec {
    std::string_view key;
    ArgType type = ArgType::Text;
    // Set only through table::optional; every other builder leaves it false, so arguments are
    // required unless wrapped.
    bool optional = false;
    std::string_view record = {}; // record name for Record and RecordList
};

// Size of each command's fixed argument array. video_export_ffmpeg uses all 9 places (inputPath
// through cleanupInput), so a command with more arguments needs this raised first, or the
// static_assert in command() stops the build.
inline constexpr std::size_t MAX_ARGS = 9;

// One entry of COMMANDS. The arguments sit in a fixed-size array rather than a container so that
// the whole table can be built at compile time; only the first arg_count entries mean anything.
struct CommandSpec {
    std::string_view name;
    Mode mode = Mode::Sync;
    // Free text naming the reply's type, such as "[MailMessageDto]", "object of text" or
    // "FileReadResult or null"; nothing in this header parses it.
    std::string_view reply;
    std::array<ArgSpec, MAX_ARGS> arg_storage {};
    // How many entries of arg_storage are filled, from 0 up to MAX_ARGS; the rest hold default
    // ArgSpecs with empty keys.
    std::size_t arg_count = 0;

    // A view of only the filled arguments, in decoding order, so callers never see the unused tail
    // of arg_storage. It is empty for commands with no arguments, such as mail_get_accounts or
    // sys_info.
    constexpr std::span<ArgSpec const> args() const { return { arg_storage.data(), arg_count }; }
};

namespace table {

// Each builder returns a required argument of one kind under the given key. The builders differ
// only in the kind they set; wrap any of them in optional() to let the argument be absent.
constexpr ArgSpec text(std::string_view key) { return { key, ArgType::Text }; }
constexpr ArgSpec boolean(std::string_view key) { return { key, ArgType::Bool }; }
constexpr ArgSpec u8(std::string_view key) { return { key, ArgType::U8 }; }
constexpr ArgSpec u16(std::string_view key) { return { key, ArgType::U16 }; }
constexpr ArgSpec u32(std::string_view key) { return { key, ArgType::U32 }; }
constexpr ArgSpec u64(std::string_view key) { return { key, ArgType::U64 }; }
constexpr ArgSpec number(std::string_view key) { return { key, ArgType::Number }; }
constexpr ArgSpec texts(std::string_view key) { return { key, ArgType::TextList }; }
constexpr ArgSpec bytes(std::string_view key) { return { key, ArgType::Bytes }; }
constexpr ArgSpec base64(std::string_view key) { return { key, ArgType::Base64 }; }
constexpr ArgSpec json(std::string_view key) { return { key, ArgType::Json }; }
constexpr ArgSpec text_map(std::string_view key) { return { key, ArgType::TextMap }; }
// The record builders also store the record name used to pick a decoder. For example,
// record("acc", "MailAccountInput") gives a required Record argument keyed "acc" whose record name
// is "MailAccountInput".
constexpr ArgSpec record(std::string_view key, std::string_view name) { return { key, ArgType::Record, false, name }; }
constexpr ArgSpec records(std::string_view key, std::string_view name) { return { key, ArgType::RecordList, false, name }; }
// Takes the spec by value and returns the changed copy, so that it nests directly inside a table
// entry, as in optional(u8("quality")) or optional(text("videoPath")).
constexpr ArgSpec optional(ArgSpec spec)
{
    spec.optional = true;
    return spec;
}

// Builds a CommandSpec whose arguments keep the order they are written in, which is the order they
// are decoded in. For example, command("mail_delete", Sync, "bool", text("accountId"),
// text("folder"), u32("uid")) fills arg_storage[0] to arg_storage[2], sets arg_count to 3 and
// leaves the other six places at their defaults.
template <typename... Args>
constexpr CommandSpec command(std::string_view name, Mode mode, std::string_view reply, Args... args)
{
    // A table entry with more than MAX_ARGS arguments fails to compile here rather than
    // overrunning arg_storage.
    static_assert(sizeof...(Args) <= MAX_ARGS);
    // The braced argument list fills arg_storage from the front. Aggregate initialisation gives
    // the remaining places default ArgSpecs, and the pack size becomes arg_count, so args() covers
    // exactly the arguments passed.
    return CommandSpec { name, mode, reply, { args... }, sizeof...(Args) };
}

using enum Mode;

// clang-format off
inline constexpr CommandSpec COMMANDS[] = {
    // Mail engine
    command("mail_check_status",        Async,  "MailFolderStatus",     text("accountId"), text("folder")),
    command("mail_create_folder",       Async,  "bool",                 text("accountId"), text("folderName")),
    command("mail_delete",              Sync,   "bool",                 text("accountId"), text("folder"), u32("uid")),
    command("mail_delete_account",      Sync,   "bool",                 text("id")),
    command("mail_fetch_body",          Sync,   "MailMessageDto",       text("accountId"), text("folder"), u32("uid")),
    command("mail_fetch_messages",      Sync,   "[MailMessageDto]",     text("accountId"), text("folder"), u64("limit")),
    command("mail_get_accounts",        Sync,   "[MailAccountStored]"),
    command("mail_list_folders",        Sync,   "[MailFolderDto]",      text("accountId")),
    command("mail_move_message",        Async,  "bool",                 text("accountId"), text("fromFolder"), text("toFolder"), u32("uid")),
    command("mail_oauth_browser_login", Async,  "text",                 text("provider"), text("clientId"), text("clientSecret")),
    command("mail_open_eml",            Sync,   "MailMessageDto",       text("filePath")),
    command("mail_providers",           Sync,   "object of MailProviderPreset"),
    command("mail_save_account",        Sync,   "MailAccountStored",    record("acc", "MailAccountInput")),
    command("mail_send",                Sync,   "text",                 text("accountId"), record("payload", "SendMailPayload")),
    command("mail_set_seen",            Async,  "bool",                 text("accountId"), text("folder"), u32("uid"), boolean("seen")),
    command("mail_test_account",        Sync,   "bool",                 record("acc", "MailAccountInput")),
    command("mail_toggle_flag",         Sync,   "bool",                 text("accountId"), text("folder"), u32("uid"), boolean("flagged")),

    // Files
    command("fs_analyze_space",         Async,  "DiskUsageReport",      text("folderPath")),
    command("fs_decrypt_file",          Sync,   "u64",                  text("inputPath"), text("outputPath"), text("password")),
    command("fs_encrypt_file",          Sync,   "u64",                  text("inputPath"), text("outputPath"), text("password")),
    command("fs_execute_rename",        Sync,   "[RenameResult]",       records("operations", "RenameOp")),
    command("fs_export_backup",         Sync,   "bool",                 text("filePath")),
    command("fs_get_recents",           Sync,   "[RecentFile]"),
    command("fs_hash_file",             Sync,   "FileHashes",           text("filePath")),
    command("fs_import_backup",         Sync,   "bool",                 text("filePath")),
    command("fs_list_rename",           Sync,   "[FileEntry]",          text("folderPath"), text("extFilter")),
    command("fs_list_sibling_media",    Sync,   "SiblingMediaListing",  text("filePath")),
    command("fs_list_siblings",         Sync,   "SiblingListing",       text("filePath")),
    command("fs_read_direct",           Sync,   "FileReadResult",       text("filePath")),
    command("fs_read_text",             Sync,   "text",                 text("filePath")),
    command("fs_scan_duplicates",       Sync,   "DuplicateScanReport",  text("folderPath"), boolean("recursive")),
    command("fs_shred_file",            Async,  "bool",                 text("filePath")),
    command("fs_write_base64",          Sync,   "u64",                  text("filePath"), base64("base64Data")),

    // System
    command("sys_copy_text",            SyncUi, "bool",                 text("text")),
    command("sys_info",                 Sync,   "AppInfo"),
    command("sys_kill_process",         Sync,   "bool",                 u32("pid")),
    command("sys_monitor",              Sync,   "SystemSummary"),
    command("sys_open_appdata",         Sync,   "bool"),
    command("sys_open_defaults_settings", Sync, "bool"),
    command("sys_read_clipboard",       SyncUi, "text"),
    command("sys_register_defaults",    Sync,   "FileAssociationResult"),
    command("sys_show_in_folder",       Sync,   "bool",                 text("filePath")),
    command("sys_supported_extensions", Sync,   "[FileAssociation]"),
    command("sys_take_startup_file",    Sync,   "FileReadResult or null"),
    command("sys_task_manager",         Async,  "TaskManagerSnapshot",  boolean("includeGpu")),
    command("sys_trash_item",           Sync,   "bool",                 text("filePath")),

    // Store
    command("store_get",                Sync,   "JSON",                 text("key"), json("fallback")),
    command("store_set",                Sync,   "bool",                 text("key"), json("value")),

    // PIN vault
    command("vault_authenticate",       Async,  "bool",                 text("reason")),
    command("vault_delete",             Sync,   "[VaultEntryDto]",      text("id")),
    command("vault_has_pin",            Sync,   "bool"),
    command("vault_list",               Sync,   "[VaultEntryDto]"),
    command("vault_save",               Sync,   "[VaultEntryDto]",      record("entry", "VaultEntryDto")),
    command("vault_set_pin",            Sync,   "bool",                 text("pin")),
    command("vault_verify_pin",         Sync,   "bool",                 text("pin")),

    // Photos
    command("photo_batch_convert",      Async,  "PhotoBatchReport",     records("jobs", "PhotoBatchJob")),
    command("photo_encode_rgba_to_file", Async, "EncodedImageFile",     bytes("rgbaBytes"), u32("width"), u32("height"), text("outputPath"), text("format"), optional(u8("quality"))),
    command("photo_explorer_roots",     Sync,   "[ExplorerRoot]"),
    command("photo_get_thumbnails",     Async,  "object of text",       texts("paths"), optional(u32("maxSize"))),
    command("photo_list_dir",           Async,  "PhotoFolderListing",   text("dirPath"), boolean("recursive"), optional(u64("maxItems"))),
    command("photo_open_folder",        Sync,   "bool",                 text("dirPath")),

    // Media and video
    command("media_download_subtitle",  Sync,   "SubtitleDownloadResult", text("downloadUrl"), optional(text("videoPath")), text("lang")),
    command("media_ffmpeg_status",      Sync,   "text?"),
    command("media_install_ffmpeg",     Async,  "text"),
    command("media_live_url",           Sync,   "text",                 text("filePath"), number("startSec"), text("mode")),
    command("media_probe",              Async,  "MediaProbeResult",     text("filePath")),
    command("media_search_subtitles",   Sync,   "[SubtitleSearchResult]", text("query"), text("lang"), optional(text("videoPath"))),
    command("media_stream_url",         Sync,   "text",                 text("filePath")),
    command("media_transcode_compatible", Async, "text",                text("filePath"), boolean("forceFullVideo")),
    command("video_detect_speech",      Async,  "[SpeechSegment]",      text("inputPath")),
    command("video_export_cancel",      Sync,   "bool"),
    command("video_export_ffmpeg",      Async,  "VideoExportState",     text("inputPath"), text("outputPath"), text("format"), u32("width"), u32("height"), u32("fps"), u32("crf"), number("durationSec"), boolean("cleanupInput")),
    command("video_export_status",      Sync,   "VideoExportState"),
    command("video_extract_peaks",      Async,  "[number]",             text("inputPath"), u64("bins")),
    command("video_generate_proxy",     Async,  "text",                 text("inputPath")),
    command("video_save_temp_blob",     Sync,   "text",                 bytes("bytes"), text("ext")),

    // Fonts and letter models
    command("fonts_ensure",             Sync,   "FontEnsureResult",     text("fontName")),
    command("fonts_list_catalog",       Sync,   "[FontCatalogEntry]"),
    command("fonts_load_cached",        Sync,   "[FontFace]"),
    command("docs_fetch_ombrelis_models", Async, "text"),
    command("docs_get_cached_ombrelis_models", Sync, "text?"),

    // Cloud drives
    command("cloud_list_dir",           Sync,   "[CloudEntry]",         text("dirPath")),
    command("cloud_list_drives",        Sync,   "[CloudDrive]"),
    command("cloud_open_embedded",      Window, "bool",                 text("id"), text("title"), text("url")),

    // Phone transfer
    command("drop_open_inbox",          Sync,   "bool"),
    command("drop_set_files",           Sync,   "QuickDropStatus",      texts("paths")),
    command("drop_set_note",            Sync,   "QuickDropStatus",      text("note")),
    command("drop_start",               Async,  "QuickDropStatus",      u16("port")),
    command("drop_status",              Sync,   "QuickDropStatus"),
    command("drop_stop",                Sync,   "QuickDropStatus"),

    // LAN media server
    command("lan_media_start",          Async,  "DlnaStatus",           texts("folders"), u16("port"), text("name")),
    command("lan_media_status",         Sync,   "DlnaStatus"),
    command("lan_media_stop",           Sync,   "DlnaStatus"),

    // Updater
    command("updater_check",            Async,  "UpdateInfo"),
    command("updater_download_and_run", Async,  "text",                 text("downloadUrl")),

    // Windows
    command("win_open_app_window",      Window, "bool",                 text("appId"), text("title"), optional(text("mediaPath")), optional(number("startSec")), optional(boolean("compact"))),
    command("win_toggle_always_on_top", SyncUi, "bool",                 boolean("onTop")),

    // Document engines
    command("engine_calc_sheet",        Sync,   "CalcSheetResult",      text_map("cells")),
    command("engine_read_docx",         Sync,   "DocxReadResult",       text("filePath")),
    command("engine_read_pptx",         Sync,   "PptxReadResult",       text("filePath")),
    command("engine_read_xlsx",         Sync,   "XlsxReadResult",       text("filePath")),
    command("engine_write_docx",        Sync,   "u64",                  text("filePath"), records("blocks", "DocxBlock")),
    command("engine_write_pptx",        Sync,   "u64",                  text("filePath"), records("slides", "PptxSlideData")),
    command("engine_write_xlsx",        Sync,   "u64",                  text("filePath"), records("sheets", "SheetData")),
};
// clang-format on

} // namespace table

using table::COMMANDS;
// Taken from the array itself, so it follows any entry added to or removed from COMMANDS; an index
// of a command in COMMANDS is always below it.
inline constexpr std::size_t COMMAND_COUNT = std::size(COMMANDS);

// The index of a command in COMMANDS, found by the name's length and then byte comparison.
std::optional<std::size_t> find_command(std::string_view name);

std::string_view mode_name(Mode mode); // "sync", "async" or "window"

} // namespace vone::core
