/*
 * Builds each reply line by joining text pieces, not by building a JSON tree.
 */
#include "reply_line.h"

namespace vone::runner {

namespace {

// Invalid UTF-8 in a value is replaced instead of making dump throw.
std::string json_text(core::Json const& value) { return value.dump(-1, ' ', false, core::Json::error_handler_t::replace); }

std::string outcome_members(core::Reply const& reply)
{
    // A successful payload is inserted as it stands, so it must already be JSON text; an error
    // payload is quoted as a JSON string.
    if (reply.ok)
        return "\"ok\":true,\"value\":" + reply.payload;
    return "\"ok\":false,\"error\":" + json_text(reply.payload);
}

} // namespace

std::string reply_line(core::Reply const& reply) { return "{" + outcome_members(reply) + "}"; }

std::string reply_line(core::Json const& id, core::Reply const& reply)
{
    return "{\"id\":" + json_text(id) + "," + outcome_members(reply) + "}";
}

} // namespace vone::runner
