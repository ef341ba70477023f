// Pure rules about windows and URLs: labels and which of them may use the program's services, the
// launch record of an extra window, the URLs the desktop opener accepts and the URLs of cloud windows.
#pragma once

#include "core/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vone::desktop {

inline constexpr std::string_view MAIN_LABEL = "main";
inline constexpr std::string_view TITLE_SUFFIX = " — Velmarix Suite";

// "main" and labels beginning "win_": the windows that show our page and may use the bridge,
// the dialogs and the opener. Case-sensitive; "main2" or "Main" do not qualify.
bool may_use_app_services(std::string_view label);

// "win_" + the ASCII letters and digits of the application id + "_" + the milliseconds.
std::string app_window_label(std::string_view app_id, std::int64_t epoch_ms);

// "cloud_" + the ASCII letters and digits of the entry id.
std::string cloud_window_label(std::string_view id);

// "window.__VONE_LAUNCH__ = {"app":…,"media":…,"t":…};"
std::string launch_script(std::string_view app_id, std::string_view media_path, double start_sec);

// The opener takes "mailto:*", "tel:*", "http://*" and "https://*" only (scheme letters in any case).
bool opener_url_allowed(std::string_view url);

// A cloud window shows an http or https page only. Returns the URL in normalised form, or
// "URL invalide : {reason}".
Result<std::string> check_cloud_url(std::string_view url);

} // namespace vone::desktop
