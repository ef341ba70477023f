// Batch conversion: many photos decoded, turned upright, resized and saved in parallel, one result per
// job; a failing job never stops the others.
#pragma once

#include "image_header.h"

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vone::photo {

struct PhotoBatchJob {
    std::string src_path;
    std::string dest_path;
    std::string format;
    std::optional<std::uint64_t> quality;
    std::optional<std::uint64_t> max_edge;
    std::optional<std::uint64_t> exact_width;
    std::optional<std::uint64_t> exact_height;
    std::optional<std::uint64_t> scale_pct;
    std::optional<bool> overwrite;
};
// An object with the record's keys, or an array of all nine values in declared order.
Result<PhotoBatchJob> decode_photo_batch_job(core::Json const& value);

struct PhotoBatchItemResult {
    std::string src_path;
    std::string dest_path;
    bool ok = false;
    std::uint64_t size_before = 0;
    std::uint64_t size_after = 0;
    std::optional<std::string> error;
};
void to_json(core::OrderedJson& j, PhotoBatchItemResult const& result);

struct PhotoBatchReport {
    std::uint64_t total = 0;
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    std::uint64_t bytes_before = 0;
    std::uint64_t bytes_after = 0;
    std::vector<PhotoBatchItemResult> results;
};
void to_json(core::OrderedJson& j, PhotoBatchReport const& report);

// The size a job's resize rules give an upright w × h picture (nothing: keep it), computed in 64 bits;
// a side above 16384 or more than 512 MiB of pixels is refused.
Result<std::optional<PixelSize>> batch_target_size(PhotoBatchJob const& job, std::uint32_t w, std::uint32_t h);

// Where a job writes: destPath when it may be replaced or is free, else the first free "{stem}_{n}.{ext}"
// for n up to 999, reserved by creating it exclusively; destPath again when all are taken.
struct ChosenOutput {
    std::string path;
    bool reserved = false; // an empty file now holds the name
};
ChosenOutput choose_output_path(std::string const& dest_path, bool overwrite);

PhotoBatchItemResult convert_batch_item(PhotoBatchJob const& job);
PhotoBatchReport run_photo_batch(std::vector<PhotoBatchJob> const& jobs);

} // namespace vone::photo
