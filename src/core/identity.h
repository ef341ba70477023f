// Who the program is: the names and version every part of it reports.
#pragma once

#include <string_view>

namespace vone::core {

inline constexpr std::string_view PRODUCT_NAME = "Velmarix Suite";
inline constexpr std::string_view APP_VERSION = "1.0.29";
inline constexpr std::string_view APP_IDENTIFIER = "com.velmarix.suite";
inline constexpr std::string_view PACKAGE_NAME = "velmarix-suite";

} // namespace vone::core
