// The application data folder and the store: named JSON documents, one file per key.
#pragma once

#include "identity.h"
#include "json_decode.h"
#include "result.h"

#include <mutex>
#include <string>
#include <string_view>

namespace vone::core {

// The per-user folder under the XDG configuration directory. Every call prepares it: an earlier
// version's folder is moved into place, the standard subfolders are created, and the folder is kept
// private to the user. It never fails; the path is returned even when nothing could be created.
std::string app_data_dir();

// A key names a file directly inside the data folder: non-empty, at most 100 bytes of ASCII letters,
// digits, "_", "-" and ".", not beginning with ".".
bool is_valid_store_key(std::string_view key);

// The document's value, or the fallback when it is missing, unreadable, not JSON, nested deeper than
// 128 levels, or when the key is not valid (then nothing is read).
Json load_store_json(std::string_view key, Json fallback);

// Holds the lock of one document for the caller's read-change-write cycle. Every thread of the process
// that rewrites a document from its former value takes this lock first, so that no save is lost
// between another thread's read and write.
std::unique_lock<std::mutex> lock_store_document(std::string_view key);

// Reads a document that is about to be changed and written back: `missing` when there is no such
// document, its value when it reads as JSON. A document that exists but cannot be read or parsed is an
// error, so that the caller refuses the change instead of replacing what it could not read.
Result<Json> read_store_document(std::string_view key, Json missing);

// Writes the document atomically as indented JSON with sorted keys. Errors: "Clé de stockage invalide : {key}"
// or the system's error text.
Result<void> save_store_json(std::string_view key, Json const& value);

// The written form of a store document.
std::string store_text(Json const& value);

// Parses a whole document; nothing but white space may follow the value.
std::optional<Json> parse_store_text(std::string_view text);

} // namespace vone::core
