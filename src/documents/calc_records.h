// The reply of engine_calc_sheet.
#pragma once

#include "core/json_decode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vone::docs {

struct CalcSheetResult {
    std::vector<std::pair<std::string, std::string>> values; // upper-cased key, display text
    std::vector<std::pair<std::string, double>> numeric;     // upper-cased key, finite number
    std::uint64_t evaluated_count = 0;
    std::uint64_t elapsed_us = 0;
};

void to_json(core::OrderedJson& j, CalcSheetResult const& result);

} // namespace vone::docs
