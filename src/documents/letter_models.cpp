/*
 * Fetches the letter-model catalogue from two hosts in turn and caches the first answer that holds
 * models. It also exposes that fetch as a page command. fetch_letter_model_catalogue drives the
 * loop over the hosts. check_letter_model_catalogue decides, for each answer, whether to keep it,
 * to ask the next host or to stop with an error. The two anonymous helpers only shape the error
 * texts.
 */
#include "letter_models.h"

#include "core/endpoints.h"
#include "core/fill.h"
#include "core/http_get.h"
#include "core/json_decode.h"
#include "core/store.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <optional>

namespace vone::docs {

namespace {

constexpr std::string_view REQUEST_HEADERS = "Accept-Encoding: identity\r\nAccept: application/json\r\n";
constexpr std::string_view NO_MODELS = "Aucun modèle reçu depuis Ombrelis";
constexpr std::string_view BAD_ENCODING = "Encodage JSON invalide : {}";
constexpr std::string_view BAD_CATALOGUE = "Catalogue Ombrelis invalide : {}";
constexpr std::string_view REQUEST_FAILED = "{} ({})";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The offset of the first byte that does not start a valid UTF-8 sequence.
std::size_t first_invalid_utf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 0;
        // Tries lengths 1 to 4 and takes the shortest prefix that is valid UTF-8. For "ab"
        // followed by a lone lead byte, offsets 0 and 1 advance by one, and offset 2 finds no
        // valid length, so 2 is returned.
        for (std::size_t candidate = 1; candidate <= 4 && at + candidate <= bytes.size(); ++candidate) {
            if (core::is_valid_utf8(bytes.substr(at, candidate))) {
                length = candidate;
                break;
            }
        }
        if (length == 0)
            return at;
        at += length;
    }
    // Reached only when the whole text is valid, and then equals its size; the caller uses this
    // function only after is_valid_utf8 has failed.
    return at;
}

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string parse_error_text(std::string const& what)
{
    if (what.starts_with('[')) {
        if (auto const end = what.find("] "); end != std::string::npos)
            return what.substr(end + 2);
    }
    return what;
}

core::CommandResult docs_fetch_ombrelis_models(core::Invocation&)
{
    return core::OrderedJson(VONE_TRY(fetch_letter_model_catalogue()));
}

} // namespace

Result<std::optional<std::string>> check_letter_model_catalogue(std::string_view body)
{
    // The encoding is checked on the raw body, before the marks are stripped, and this error ends
    // the fetch without asking the other host.
    if (!core::is_valid_utf8(body))
        return Error { fill(BAD_ENCODING, fill("invalid UTF-8 sequence at byte {}", first_invalid_utf8(body))) };
    // A loop, so several marks in a row are all removed; the text that is kept is the stripped
    // one.
    while (body.starts_with(BYTE_ORDER_MARK))
        body.remove_prefix(BYTE_ORDER_MARK.size());
    core::Json document;
    try {
        document = core::Json::parse(body);
    } catch (core::Json::exception const& error) {
        return Error { fill(BAD_CATALOGUE, parse_error_text(error.what())) };
    }
    auto const models = document.is_object() ? document.find("models") : document.end();
    // Valid JSON that is not an object, or whose "models" is missing, not an array or empty, is
    // not an error: the empty result lets the caller try the next host.
    if (!document.is_object() || models == document.end() || !models->is_array() || models->empty())
        return std::optional<std::string>();
    return std::optional<std::string>(std::string(body));
}

Result<std::string> fetch_letter_model_catalogue()
{
    // Returned when both hosts answer without models. A failed request replaces it, so the error
    // returned is that of the last host that failed.
    Error last_error { std::string(NO_MODELS) };
    for (auto const host : { core::OMBRELIS_API_HOST, core::OMBRELIS_SITE_HOST }) {
        auto body = core::http_get(core::service_host(host), LETTER_MODELS_PATH, REQUEST_HEADERS);
        if (!body) {
            last_error = Error { fill(REQUEST_FAILED, body.error().text, host), body.error().os_error };
            continue;
        }
        // A bad encoding or unparsable JSON returns at once through VONE_TRY; only an empty
        // catalogue or a failed request moves on to the next host.
        auto text = VONE_TRY(check_letter_model_catalogue(body.value()));
        if (!text) {
            last_error = Error { std::string(NO_MODELS) };
            continue;
        }
        // The catalogue is kept for docs_get_cached_ombrelis_models; the page has its text either way,
        // so a cache that cannot be written does not fail the fetch.
        auto const folder = core::app_data_dir() + "/cache";
        (void)sys::make_dirs(folder, 0777);
        (void)sys::write_file_atomic(folder + "/ombrelis-models.json", *text, 0644);
        return std::move(*text);
    }
    return last_error;
}

void bind_letter_model_commands(core::CommandBindings& bindings)
{
    bindings.bind("docs_fetch_ombrelis_models", docs_fetch_ombrelis_models);
}

} // namespace vone::docs
