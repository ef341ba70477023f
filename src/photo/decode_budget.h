// A process-wide budget of decoded pixel bytes in flight, so that the data-parallel pool decoding many
// large pictures at once cannot take more memory than one large picture at a time allows.
#pragma once

#include <cstdint>
#include <memory>

namespace vone::photo {

inline constexpr std::uint64_t DECODE_BUDGET_BYTES = 1024ull * 1024 * 1024;

// Waits until the bytes fit in the budget (a request larger than the whole budget waits until nothing
// else is reserved), then holds them until the returned handle and all its copies are gone.
std::shared_ptr<void const> reserve_decoded_bytes(std::uint64_t bytes);

// The bytes reserved now, for tests.
std::uint64_t decoded_bytes_in_flight();

} // namespace vone::photo
