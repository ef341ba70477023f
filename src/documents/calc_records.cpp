/*
 * Writes a sheet result as a JSON object: the two pair lists become objects through
 * ordered_object_of, followed by the two counters.
 */
#include "calc_records.h"

#include "core/ordered_object.h"

namespace vone::docs {

void to_json(core::OrderedJson& j, CalcSheetResult const& result)
{
    j = core::OrderedJson::object();
    j["values"] = core::ordered_object_of(result.values);
    j["numeric"] = core::ordered_object_of(result.numeric);
    j["evaluated_count"] = result.evaluated_count;
    j["elapsed_us"] = result.elapsed_us;
}

} // namespace vone::docs
