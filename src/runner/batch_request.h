// One line of a batch, {"id":…,"cmd":"…","args":{…}}, read into the call it asks for.
#pragma once

#include "core/json_decode.h"

#include <string>
#include <string_view>
#include <variant>

namespace vone::runner {

struct BatchRequest {
    core::Json id; // any JSON value, given back as it came
    std::string command;
    core::Json args; // checked later by the dispatcher, as a page's arguments are
};

// A line that is not a request. Its reply carries the line's id when one could be read, null otherwise.
struct BatchRefusal {
    core::Json id;
    std::string error;
};

std::variant<BatchRequest, BatchRefusal> read_request(std::string_view line);

// Lines of spaces only separate requests; they are not requests and get no reply.
bool is_blank(std::string_view line);

} // namespace vone::runner
