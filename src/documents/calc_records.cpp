#include "calc_records.h"

namespace vone::docs {

namespace {

// An ordered JSON object looks each new key up among those already present, which is quadratic over
// a sheet of many cells. The keys here are unique and already in order, so the members are appended
// to the object's storage directly.
template <typename Value>
core::OrderedJson object_of(std::vector<std::pair<std::string, Value>> const& members)
{
    core::OrderedJson object = core::OrderedJson::object();
    auto& storage = object.get_ref<core::OrderedJson::object_t&>();
    auto& entries = static_cast<core::OrderedJson::object_t::Container&>(storage);
    entries.reserve(members.size());
    for (auto const& [key, value] : members)
        entries.emplace_back(key, value);
    return object;
}

} // namespace

void to_json(core::OrderedJson& j, CalcSheetResult const& result)
{
    j = core::OrderedJson::object();
    j["values"] = object_of(result.values);
    j["numeric"] = object_of(result.numeric);
    j["evaluated_count"] = result.evaluated_count;
    j["elapsed_us"] = result.elapsed_us;
}

} // namespace vone::docs
