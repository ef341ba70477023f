/*
 * Builds the Content Security Policy text for the desktop pages from a fixed list of directives,
 * with the given script hashes appended to script-src in the order given.
 */
#include "content_policy.h"

#include <array>
#include <utility>

namespace vone::desktop {

namespace {

// The page is 'self' (vone://localhost); commands travel through the webview's message handler, which
// needs no origin; local files come through the asset scheme.
constexpr std::string_view MAKER_SITE = "https://www.velmarix.fr";
constexpr std::string_view COMPANION_API = "https://api.ombrelis.fr";
constexpr std::string_view COMPANION_SITE = "https://www.ombrelis.fr";

} // namespace

std::string content_security_policy(std::span<std::string_view const> script_hashes)
{
    // A scheme followed by its colon, used as a source, allows every URL of the asset scheme.
    std::string const asset = std::string(ASSET_SCHEME) + ":";
    std::string script_src = "'self' 'unsafe-inline' 'wasm-unsafe-eval' blob:";
    for (auto const hash : script_hashes) {
        // Each hash is added exactly as given, after one space.
        script_src += ' ';
        script_src += hash;
    }
    // The array's size must equal its number of entries, and their order here is their order in
    // the policy text.
    std::array<std::pair<std::string_view, std::string>, 13> const directives { {
        { "default-src", "'self' " + asset },
        { "script-src", script_src },
        { "worker-src", "'self' blob:" },
        { "style-src", "'self' 'unsafe-inline'" },
        { "img-src", "'self' " + asset + " data: blob: http://127.0.0.1:*" },
        { "media-src", "'self' " + asset + " data: blob: http: https:" },
        { "font-src", "'self' data: " + asset + " http://127.0.0.1:*" },
        { "frame-src", "'self' blob: data:" },
        { "frame-ancestors", "'none'" },
        { "object-src", "'none'" },
        { "base-uri", "'self'" },
        { "form-action", "'self'" },
        { "connect-src",
            "'self' data: blob: http://127.0.0.1:* " + std::string(MAKER_SITE) + " " + std::string(COMPANION_API) + " "
                + std::string(COMPANION_SITE) },
    } };
    std::string policy;
    // Directives are joined by "; " with nothing before the first one, so the text ends without a
    // separator.
    for (auto const& [name, sources] : directives) {
        if (!policy.empty())
            policy += "; ";
        policy += name;
        policy += ' ';
        policy += sources;
    }
    return policy;
}

} // namespace vone::desktop
