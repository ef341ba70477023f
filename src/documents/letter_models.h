// The catalogue of letter models published by the companion service Ombrelis: fetched, checked and
// kept in the cache file that docs_get_cached_ombrelis_models reads back.
#pragma once

#include "core/dispatcher.h"
#include "core/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace vone::docs {

// The path both hosts serve the catalogue at.
inline constexpr std::string_view LETTER_MODELS_PATH = "/api/velmarix-models.json";

// Checks one answer: valid UTF-8 and JSON, leading byte-order marks removed. Gives the text to keep,
// or nothing when it is well formed but holds no model (the next host is then asked), or the error
// that ends the fetch at once.
Result<std::optional<std::string>> check_letter_model_catalogue(std::string_view body);

// Asks the API host, then the site host, for the catalogue; the first one with models wins and is
// written to "cache/ombrelis-models.json" in the data folder (a failed write is not reported).
Result<std::string> fetch_letter_model_catalogue();

// docs_fetch_ombrelis_models.
void bind_letter_model_commands(core::CommandBindings& bindings);

} // namespace vone::docs
