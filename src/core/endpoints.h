// Host names of the outside services the program talks to, kept in one place.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vone::core {

// The maker's web site: the address the views name and open, the update manifest and installers.
// This and the two hosts below are set when the program is configured (VONE_MAKER_WEB_HOST …
// in CMakeLists.txt); nothing at run time can change them.
inline constexpr std::string_view MAKER_WEB_HOST = VONE_MAKER_WEB_HOST;
// The companion service Ombrelis: its API and its static web site, both serving the letter models.
inline constexpr std::string_view OMBRELIS_API_HOST = VONE_OMBRELIS_API_HOST;
inline constexpr std::string_view OMBRELIS_SITE_HOST = VONE_OMBRELIS_SITE_HOST;
// The web-font services: the one that answers stylesheet queries for a family, and the one that
// serves the font files those stylesheets point at. Only files of the latter are ever fetched.
inline constexpr std::string_view WEBFONT_STYLESHEET_HOST = "fonts.googleapis.com";
inline constexpr std::string_view WEBFONT_FILE_HOST = "fonts.gstatic.com";
// The OAuth 2.0 sign-in of the two mail providers that want tokens instead of passwords: where the
// browser signs in, where the code is exchanged, and the host that names the mail access scopes.
inline constexpr std::string_view MICROSOFT_LOGIN_HOST = "login.microsoftonline.com";
inline constexpr std::string_view MICROSOFT_MAIL_SCOPE_HOST = "outlook.office.com";
inline constexpr std::string_view GOOGLE_ACCOUNTS_HOST = "accounts.google.com";
inline constexpr std::string_view GOOGLE_TOKEN_HOST = "oauth2.googleapis.com";
inline constexpr std::string_view GOOGLE_MAIL_SCOPE_HOST = "mail.google.com";
// The REST interface of the subtitle search service.
inline constexpr std::string_view SUBTITLE_SERVICE_HOST = "rest.opensubtitles.org";
// A public internet address that the LAN address probe "connects" a UDP socket to. Nothing is ever
// sent there: connecting a UDP socket only makes the system choose the route and the local address.
inline constexpr std::string_view ROUTE_PROBE_ADDRESS = "1.1.1.1";
inline constexpr std::uint16_t ROUTE_PROBE_PORT = 80;

// Whether a host names this machine's loopback: "localhost", "::1" or an address of 127.0.0.0/8.
inline bool is_loopback_host(std::string_view host)
{
    if (host == "localhost" || host == "::1" || host == "[::1]")
        return true;
    if (!host.starts_with("127."))
        return false;
    int dots = 0;
    for (char const c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3 && !host.ends_with('.') && host.find("..") == std::string_view::npos;
}

// The host to connect to for one of the names above. Test hook: when the environment variable
// VONE_TEST_HOST_OVERRIDE names a loopback host ("localhost", "::1" or 127.x.y.z), every service but
// the updater is reached there (with VONE_TEST_HTTPS_PORT for the port, see http_get.h). The test
// suites set it to put a server on loopback in place of the outside services; any other value is
// ignored, so the variable can never send the program's requests to another machine. The updater
// never reads it: see updater/https_fetch.h.
inline std::string service_host(std::string_view host)
{
    if (char const* override_host = std::getenv("VONE_TEST_HOST_OVERRIDE");
        override_host && is_loopback_host(override_host))
        return override_host;
    return std::string(host);
}

} // namespace vone::core
