// User-visible texts of the mail engine, exact wording.
#pragma once

#include <string_view>

namespace vone::mail::texts {

inline constexpr std::string_view ACCOUNT_NOT_FOUND = "Compte introuvable.";

} // namespace vone::mail::texts
