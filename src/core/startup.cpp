#include "startup.h"

#include "file_associations.h"
#include "store.h"

#include <sys/stat.h>

namespace vone::core {

void prepare_application_data()
{
    (void)app_data_dir();
    Json settings = load_store_json("settings", Json::object());
    auto const flag = settings.is_object() ? settings.find("hkcuRegistered") : settings.end();
    if (settings.is_object() && flag != settings.end() && flag->is_boolean() && flag->get<bool>())
        return;
    auto const report = register_file_associations();
    if (report.ok && settings.is_object()) {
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
