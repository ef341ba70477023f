// Times of files as the listings show them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace vone::core {

// The time in the local time zone as "%d/%m/%Y %H:%M"; times before 1970 are written as well. Empty
// when the time cannot be converted.
std::string local_time_label(std::time_t seconds);

// Whole seconds since the Unix epoch, 0 for a time before it.
std::uint64_t seconds_since_epoch_or_zero(std::time_t seconds);

} // namespace vone::core
