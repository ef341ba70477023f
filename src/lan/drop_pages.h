// The two HTML pages the transfer server sends to phones.
#pragma once

#include <string>
#include <string_view>

namespace vone::lan {

// The page that asks for the PIN, sent with every 403.
extern std::string_view const PIN_PAGE;

// The phone page with pin written into its script as a JSON string.
std::string render_quick_drop_page(std::string_view pin);

} // namespace vone::lan
