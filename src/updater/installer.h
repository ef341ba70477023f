// The update check and the installer download: fetch, digest test, private save and start.
#pragma once

#include "core/result.h"
#include "updater/https_fetch.h"
#include "updater/update_manifest.h"

#include <string>
#include <string_view>

namespace vone::updater {

// Fetches and reads the manifest; the offline record on any failure. Never fails.
UpdateInfo check_for_update(FetchSettings const& settings = default_fetch_settings());

// Downloads the installer at address (which must lie on the maker's host), streaming it to disk
// while its SHA-256 digest is computed (never held whole in memory), proves it against the
// manifest's digest, and keeps it as "Velmarix-Suite-Update.{ext}" in this user's one private
// download folder of the temporary folder, in place of the previous download of that kind; then
// starts it without waiting. Returns the saved file's path, or the error text.
Result<std::string> download_and_run_update(std::string_view address,
    FetchSettings const& settings = default_fetch_settings());

// The SHA-256 digest of bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

} // namespace vone::updater
