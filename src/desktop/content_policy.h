// The content security policy of the pages of the embedded front end.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vone::desktop {

inline constexpr std::string_view PAGE_SCHEME = "vone";        // vone://localhost/index.html
inline constexpr std::string_view ASSET_SCHEME = "vone-asset"; // vone-asset://localhost/<encoded path>
inline constexpr std::string_view PAGE_ORIGIN = "vone://localhost";

// The thirteen directives with the script sources of every embedded script added to script-src.
std::string content_security_policy(std::span<std::string_view const> script_hashes);

} // namespace vone::desktop
