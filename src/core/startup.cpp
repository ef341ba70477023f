#include "startup.h"

#include "file_associations.h"
#include "store.h"
#include "sys.h"

#include <sys/stat.h>

namespace vone::core {

namespace {

constexpr long STALE_TEMPORARY_AGE_SECONDS = 60;

} // namespace

void prepare_application_data()
{
    std::string const folder = app_data_dir();
    // Writes interrupted by a crash or a kill leave their temporary files behind; one older than a
    // minute belongs to no write still running.
    sys::remove_stale_temporaries(folder, STALE_TEMPORARY_AGE_SECONDS);

    auto const lock = lock_store_document("settings");
    auto const document = read_store_document("settings", Json::object());
    Json settings = document ? *document : Json::object();
    auto const flag = settings.is_object() ? settings.find("hkcuRegistered") : settings.end();
    if (settings.is_object() && flag != settings.end() && flag->is_boolean() && flag->get<bool>())
        return;
    auto const report = register_file_associations();
    // Settings that exist but cannot be read are never replaced by the flag alone.
    if (report.ok && document && settings.is_object()) {
        settings["hkcuRegistered"] = true;
        (void)save_store_json("settings", settings);
    }
}

std::optional<std::string> find_startup_file(int argc, char const* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i] ? argv[i] : "";
        if (!argument.empty() && argument.front() == '-')
            continue;
        struct stat st { };
        if (!argument.empty() && ::stat(argument.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return argument;
    }
    return std::nullopt;
}

} // namespace vone::core
