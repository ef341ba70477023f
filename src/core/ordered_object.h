// Reply objects built from many members whose keys are already unique.
#pragma once

#include "json_decode.h"

namespace vone::core {

// An ordered JSON object looks each new key up among those already present, one by one, which is
// quadratic over a sheet of many cells. The keys of a map, or of a list the caller has made unique,
// need no such look-up: the members are appended to the object's storage in the range's order.
template <typename Members>
OrderedJson ordered_object_of(Members const& members)
{
    OrderedJson object = OrderedJson::object();
    auto& entries = static_cast<OrderedJson::object_t::Container&>(object.get_ref<OrderedJson::object_t&>());
    entries.reserve(std::size(members));
    for (auto const& [key, value] : members)
        entries.emplace_back(key, value);
    return object;
}

} // namespace vone::core
