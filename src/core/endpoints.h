// Host names of the outside services the program talks to, kept in one place.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace vone::core {

// The maker's web site: the address the views name and open, the update manifest and installers.
inline constexpr std::string_view MAKER_WEB_HOST = "www.velmarix.fr";
// The companion service Ombrelis: its API and its static web site, both serving the letter models.
inline constexpr std::string_view OMBRELIS_API_HOST = "api.ombrelis.fr";
inline constexpr std::string_view OMBRELIS_SITE_HOST = "www.ombrelis.fr";
// The web-font services: the one that answers stylesheet queries for a family, and the one that
// serves the font files those stylesheets point at. Only files of the latter are ever fetched.
inline constexpr std::string_view WEBFONT_STYLESHEET_HOST = "fonts.googleapis.com";
inline constexpr std::string_view WEBFONT_FILE_HOST = "fonts.gstatic.com";
// The REST interface of the subtitle search service.
inline constexpr std::string_view SUBTITLE_SERVICE_HOST = "rest.opensubtitles.org";

// The host to connect to for one of the names above. Test hook: when the environment variable
// VONE_TEST_HOST_OVERRIDE is set and not empty, every service is reached at the host it names
// (for example "localhost", with VONE_TEST_HTTPS_PORT for the port, see http_get.h). Only the test
// suites set it, to put a server on loopback in place of the outside services.
inline std::string service_host(std::string_view host)
{
    if (char const* override_host = std::getenv("VONE_TEST_HOST_OVERRIDE"); override_host && *override_host)
        return override_host;
    return std::string(host);
}

} // namespace vone::core
