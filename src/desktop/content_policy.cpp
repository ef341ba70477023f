#include "content_policy.h"

#include "core/endpoints.h"

#include <array>
#include <utility>

namespace vone::desktop {

// The page is 'self' (vone://localhost); commands travel through the webview's message handler, which
// needs no origin; local files come through the asset scheme.

std::string content_security_policy(std::span<std::string_view const> script_hashes)
{
    std::string const asset = std::string(ASSET_SCHEME) + ":";
    std::string script_src = "'self' 'unsafe-inline' 'wasm-unsafe-eval' blob:";
    for (auto const hash : script_hashes) {
        script_src += ' ';
        script_src += hash;
    }
    std::array<std::pair<std::string_view, std::string>, 13> const directives { {
        { "default-src", "'self' " + asset },
        { "script-src", script_src },
        { "worker-src", "'self' blob:" },
        { "style-src", "'self' 'unsafe-inline'" },
        // Remote images of a message appear only once the user allows them (the mail reader blocks
        // them by default); they come over https only.
        { "img-src", "'self' " + asset + " data: blob: http://127.0.0.1:* https:" },
        { "media-src", "'self' " + asset + " data: blob: http: https:" },
        { "font-src", "'self' data: " + asset + " http://127.0.0.1:*" },
        { "frame-src", "'self' blob: data:" },
        { "frame-ancestors", "'none'" },
        { "object-src", "'none'" },
        { "base-uri", "'self'" },
        { "form-action", "'self'" },
        // Whole files are fetched through the asset scheme as Blobs, without Base64 in a reply.
        { "connect-src",
            "'self' " + asset + " data: blob: http://127.0.0.1:* https://" + std::string(core::MAKER_WEB_HOST)
                + " https://" + std::string(core::OMBRELIS_API_HOST) + " https://"
                + std::string(core::OMBRELIS_SITE_HOST) },
    } };
    std::string policy;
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
