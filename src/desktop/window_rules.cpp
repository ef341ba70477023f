/*
 * Window labels, the launch script and the URL checks of the opener and cloud windows, built from
 * small ASCII helpers without shared state. scheme_of gives the lower-cased scheme that both URL
 * checks start from.
 */
#include "window_rules.h"

#include "core/ascii_text.h"
#include "core/fill.h"
#include "glib_handles.h"

#include <cctype>
#include <glib.h>
#include <nlohmann/json.hpp>

namespace vone::desktop {

namespace {

using core::ascii_lower;

// ASCII only, unlike std::isalnum, so the locale cannot change labels.
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// For example "com.ex-app_1" gives "comexapp1".
std::string keep_alnum(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (is_ascii_alnum(c))
            out.push_back(c);
    }
    return out;
}

// The scheme of an absolute URL ("http"), or "" when the text does not start with one.
std::string scheme_of(std::string_view url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url.front())))
        return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        char const c = url[i];
        if (c == ':')
            return ascii_lower(url.substr(0, i));
        if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    // Text with no ":" has no scheme, whatever its characters.
    return {};
}

Error invalid_url(std::string_view reason) { return Error { fill("URL invalide : {}", reason) }; }

} // namespace

bool may_use_app_services(std::string_view label) { return label == MAIN_LABEL || label.starts_with("win_"); }

std::string app_window_label(std::string_view app_id, std::int64_t epoch_ms)
{
    // For app id "a.b" and 1700 ms this gives "win_ab_1700".
    return fill("win_{}_{}", keep_alnum(app_id), epoch_ms);
}

std::string cloud_window_label(std::string_view id) { return "cloud_" + keep_alnum(id); }

std::string launch_script(std::string_view app_id, std::string_view media_path, double start_sec)
{
    nlohmann::ordered_json record;
    record["app"] = app_id;
    record["media"] = media_path;
    record["t"] = start_sec;
    // ordered_json keeps the keys in the order app, media, t; the replace handler stops invalid
    // UTF-8 from throwing.
    return "window.__VONE_LAUNCH__ = " + record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
        + ";";
}

bool opener_url_allowed(std::string_view url)
{
    auto const scheme = scheme_of(url);
    auto const rest = url.substr(scheme.size() + 1 > url.size() ? url.size() : scheme.size() + 1);
    if (scheme == "mailto" || scheme == "tel")
        return true;
    if (scheme == "http" || scheme == "https")
        return rest.starts_with("//");
    return false;
}

Result<std::string> check_cloud_url(std::string_view url)
{
    auto const scheme = scheme_of(url);
    if (scheme.empty())
        return invalid_url("relative URL without a base");
    if (scheme != "http" && scheme != "https")
        return invalid_url("seules les adresses http et https sont acceptées");
    GError* raw_error = nullptr;
    std::string const text(url);
    // GLib parses the whole URL only once the scheme is known to be http or https.
    GUriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &raw_error));
    GErrorPtr error(raw_error);
    if (!uri)
        return invalid_url(error ? error->message : "invalid URL");
    char const* host = g_uri_get_host(uri.get());
    if (!host || !*host)
        return invalid_url("empty host");
    // GLib's string form of the parsed URI is what is returned as the normalised URL.
    GCharPtr normalised(g_uri_to_string(uri.get()));
    std::string out = normalised.get();
    return out;
}

} // namespace vone::desktop
