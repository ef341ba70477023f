#include "batch_request.h"

#include "core/byte_arrays.h"

namespace vone::runner {

namespace {

BatchRefusal refusal(core::Json id, std::string_view reason)
{
    return BatchRefusal { std::move(id), "Requête invalide : " + std::string(reason) };
}

} // namespace

std::variant<BatchRequest, BatchRefusal> read_request(std::string_view line)
{
    // Byte arguments are read straight into bytes: a payload of many megabytes would otherwise take a
    // JSON node per byte.
    auto request = core::parse_with_byte_arrays(line, core::ArgsAt::ArgsMember);
    if (request.is_discarded())
        return refusal(nullptr, "la ligne n’est pas du JSON");
    if (!request.is_object())
        return refusal(nullptr, "un objet {\"id\",\"cmd\",\"args\"} est attendu");
    auto const id = request.find("id");
    if (id == request.end())
        return refusal(nullptr, "« id » manque");
    auto const command = request.find("cmd");
    if (command == request.end() || !command->is_string() || command->get_ref<std::string const&>().empty())
        return refusal(std::move(*id), "« cmd » doit être le nom d’une commande");
    // Arguments may be left out, as on the command line; whatever they are, the command's own checks judge them.
    auto args = request.find("args");
    return BatchRequest { std::move(*id), std::move(command->get_ref<std::string&>()),
        args == request.end() ? core::Json::object() : std::move(*args) };
}

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

} // namespace vone::runner
