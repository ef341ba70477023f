#include "calc_records.h"

namespace vone::docs {

void to_json(core::OrderedJson& j, CalcSheetResult const& result)
{
    core::OrderedJson values = core::OrderedJson::object();
    for (auto const& [key, text] : result.values)
        values[key] = text;
    core::OrderedJson numeric = core::OrderedJson::object();
    for (auto const& [key, number] : result.numeric)
        numeric[key] = number;
    j = core::OrderedJson::object();
    j["values"] = std::move(values);
    j["numeric"] = std::move(numeric);
    j["evaluated_count"] = result.evaluated_count;
    j["elapsed_us"] = result.elapsed_us;
}

} // namespace vone::docs
