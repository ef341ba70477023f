/*
 * Runs a list of photo conversion jobs in parallel and gathers a report. decode_photo_batch_job
 * reads each job from JSON. convert_batch_item then reads the source with a size cap, decodes it,
 * applies EXIF orientation for jpg and jpeg sources and resizes as batch_target_size says. It then
 * claims an output name through choose_output_path and saves through image_save's atomic write.
 * Each item returns a result rather than an error, so one bad file does not stop the others, and
 * run_photo_batch totals the results in job order.
 */
#include "photo_batch.h"

#include "image_codec.h"
#include "image_save.h"
#include "photo_exif.h"
#include "photo_file.h"
#include "resample.h"
#include "texts.h"

#include "core/fill.h"
#include "core/parallel_pool.h"
#include "core/path_parts.h"
#include "core/sys.h"
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vone::photo {

namespace {

// Percentage scaling never makes a side smaller than 16 pixels.
constexpr std::uint64_t MIN_SCALED_SIDE = 16;
constexpr std::uint32_t MAX_FREE_NAME_TRIES = 999;

// Reports the requested destination, because no output name has been chosen when these failures
// happen.
PhotoBatchItemResult failed_item(PhotoBatchJob const& job, std::uint64_t size_before, std::string error)
{
    return PhotoBatchItemResult { job.src_path, core::to_lossy_utf8(job.dest_path), false, size_before, 0, std::move(error) };
}

bool exists(std::string const& path)
{
    struct stat info { };
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0;
}

// Claims a free name by creating it; false when something is already there.
bool claim(std::string const& path)
{
    // errno is set so that the caller, which tests errno for ENOENT, does not read a stale value.
    if (path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    // O_EXCL makes creation fail if anything is already there, so two workers cannot claim one
    // name. The empty file stays as the reservation until the save replaces it.
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

Result<PhotoBatchJob> decode_photo_batch_job(core::Json const& value)
{
    core::RecordReader reader(value, "PhotoBatchJob",
        { "srcPath", "destPath", "format", "quality", "maxEdge", "exactWidth", "exactHeight", "scalePct", "overwrite" });
    // An array holds every field, the optional ones included.
    VONE_TRY_VOID(reader.check_form(value.is_array() ? 9 : 3));
    PhotoBatchJob job;
    job.src_path = VONE_TRY(reader.text("srcPath"));
    job.dest_path = VONE_TRY(reader.text("destPath"));
    job.format = VONE_TRY(reader.text("format"));
    // Quality is bounded to 0..255 here; the JPEG encoder later holds it to 30..100.
    job.quality = VONE_TRY(reader.optional_unsigned("quality", 255, "u8"));
    job.max_edge = VONE_TRY(reader.optional_unsigned("maxEdge", 4294967295u, "u32"));
    job.exact_width = VONE_TRY(reader.optional_unsigned("exactWidth", 4294967295u, "u32"));
    job.exact_height = VONE_TRY(reader.optional_unsigned("exactHeight", 4294967295u, "u32"));
    job.scale_pct = VONE_TRY(reader.optional_unsigned("scalePct", 4294967295u, "u32"));
    job.overwrite = VONE_TRY(reader.optional_boolean("overwrite"));
    return job;
}

void to_json(core::OrderedJson& j, PhotoBatchItemResult const& r)
{
    j = core::OrderedJson {
        { "srcPath", core::to_lossy_utf8(r.src_path) },
        { "destPath", r.dest_path },
        { "ok", r.ok },
        { "sizeBefore", r.size_before },
        { "sizeAfter", r.size_after },
        { "error", r.error ? core::OrderedJson(*r.error) : core::OrderedJson(nullptr) },
    };
}

void to_json(core::OrderedJson& j, PhotoBatchReport const& r)
{
    j = core::OrderedJson {
        { "total", r.total },
        { "succeeded", r.succeeded },
        { "failed", r.failed },
        { "bytesBefore", r.bytes_before },
        { "bytesAfter", r.bytes_after },
        { "results", r.results },
    };
}

Result<std::optional<PixelSize>> batch_target_size(PhotoBatchJob const& job, std::uint32_t w, std::uint32_t h)
{
    std::uint64_t target_w, target_h;
    // Both exact sides take priority over scalePct, which takes priority over maxEdge. A job with
    // only one exact side falls through to the other options.
    if (job.exact_width && job.exact_height) {
        // A zero side, or a scale of 0 or 100, means no resizing rather than an error.
        if (*job.exact_width == 0 || *job.exact_height == 0)
            return std::optional<PixelSize> {};
        target_w = *job.exact_width;
        target_h = *job.exact_height;
    } else if (job.scale_pct) {
        if (*job.scale_pct == 0 || *job.scale_pct == 100)
            return std::optional<PixelSize> {};
        // Example: 300×200 at 5% gives 15×10, which is raised to 16×16, so the aspect ratio is not
        // kept near the floor.
        target_w = std::max(MIN_SCALED_SIDE, std::uint64_t(w) * *job.scale_pct / 100);
        target_h = std::max(MIN_SCALED_SIDE, std::uint64_t(h) * *job.scale_pct / 100);
    } else if (job.max_edge && *job.max_edge != 0 && (w > *job.max_edge || h > *job.max_edge)) {
        auto const edge = static_cast<std::uint32_t>(*job.max_edge);
        auto const fitted = fit_size(w, h, edge, edge);
        target_w = fitted.width;
        target_h = fitted.height;
    } else {
        return std::optional<PixelSize> {};
    }
    // The output is as large as the decoder would accept as input, no larger.
    if (!within_decode_limits(target_w, target_h, 4))
        return Error { std::string(texts::RESIZE_TOO_LARGE) };
    return std::optional<PixelSize> { PixelSize { static_cast<std::uint32_t>(target_w), static_cast<std::uint32_t>(target_h) } };
}

ChosenOutput choose_output_path(std::string const& dest_path, bool overwrite)
{
    // With overwrite, nothing is reserved and the atomic save replaces any existing file.
    if (overwrite)
        return { dest_path };
    if (claim(dest_path))
        return { dest_path, true };
    // A folder that does not exist yet is made first (where the guard allows writing at all), so that
    // two jobs aimed at one new folder still claim two names.
    if (errno == ENOENT && !is_protected_output_path(dest_path)) {
        // A failed folder creation falls through to the checks below.
        if (auto parent = core::folder_of_path(dest_path); parent && !parent->empty() && sys::make_dirs(*parent, 0777)) {
            if (claim(dest_path))
                return { dest_path, true };
        }
    }
    if (!exists(dest_path))
        return { dest_path }; // the name could not be claimed for another reason: the save will say why
    std::string folder = core::folder_of_path(dest_path).value_or(std::string());
    if (folder.empty())
        folder = ".";
    auto const name = core::final_name_of_path(dest_path).value_or(std::string());
    auto const dot = name.rfind('.');
    // A leading dot does not start an extension, so ".profile" keeps its whole name as the stem
    // and becomes ".profile_1".
    bool const has_ext = dot != std::string::npos && dot != 0;
    std::string stem = has_ext ? name.substr(0, dot) : name;
    // The stem and extension must be valid UTF-8 to go into the new name. A bad stem becomes
    // "photo" and a bad extension is dropped.
    if (stem.empty() || !core::is_valid_utf8(stem))
        stem = "photo";
    std::string ext = has_ext ? name.substr(dot + 1) : std::string();
    if (!core::is_valid_utf8(ext))
        ext.clear();
    // Example: if "out/IMG.jpg" is taken, this tries "out/IMG_1.jpg", "out/IMG_2.jpg" and so on up
    // to _999, stopping at the first name claim creates.
    for (std::uint32_t n = 1; n <= MAX_FREE_NAME_TRIES; ++n) {
        std::string candidate = stem + "_" + std::to_string(n);
        if (!ext.empty())
            candidate += "." + ext;
        std::string const path = core::join_path(folder, candidate);
        if (claim(path))
            return { path, true };
    }
    // After 999 taken names, the requested path is returned unreserved.
    return { dest_path };
}

PhotoBatchItemResult convert_batch_item(PhotoBatchJob const& job)
{
    std::uint64_t size_before = 0;
    // sizeBefore stays 0 when the source path holds NUL or cannot be stat'ed.
    if (job.src_path.find('\0') == std::string::npos) {
        if (auto const info = sys::stat(job.src_path))
            size_before = static_cast<std::uint64_t>(info->st_size);
    }
    // Called without WebpOutput, so WebP output is refused for batch jobs.
    auto const format = image_format_for_ext(job.format);
    if (!format)
        return failed_item(job, size_before, format.error().text);
    auto source = open_regular_file(job.src_path);
    if (!source)
        return failed_item(job, size_before, fill(texts::READ_FAILED, source.error().text));
    // One byte past the cap is asked for, so an over-large file can be told apart from one exactly
    // at the limit.
    auto bytes = read_up_to(source->fd.get(), MAX_SOURCE_FILE + 1);
    if (!bytes)
        return failed_item(job, size_before, fill(texts::UNREADABLE_FORMAT, bytes.error().text));
    // The source is closed before decoding, so the descriptor is not held during the decode.
    source->fd.reset();
    if (bytes->size() > MAX_SOURCE_FILE)
        return failed_item(job, size_before, fill(texts::DECODE_FAILED, texts::FILE_TOO_LARGE));
    auto decoded = decode_image(*bytes);
    // The encoded bytes are released before resizing and encoding, leaving only the decoded image
    // in memory.
    bytes->clear();
    bytes->shrink_to_fit();
    if (!decoded)
        return failed_item(job, size_before, fill(texts::DECODE_FAILED, decoded.error().text));
    Image image = std::move(decoded).value();

    auto const ext = core::path_extension(job.src_path).value_or(std::string());
    if (ext == "jpg" || ext == "jpeg") {
        // Orientation values below 2 need no change. The tag is read from the file only for the
        // extensions jpg and jpeg, as path_extension returns them.
        if (auto const orientation = read_exif(job.src_path).orientation; orientation >= 2)
            image = apply_exif_orientation(std::move(image), orientation);
    }
    auto const target = batch_target_size(job, image.width, image.height);
    if (!target)
        return failed_item(job, size_before, target.error().text);
    if (*target)
        image = resize_image(image, (*target)->width, (*target)->height, Filter::Lanczos3);

    // The output name is chosen after decoding, so a job that fails earlier leaves no reserved
    // empty file.
    auto const output = choose_output_path(job.dest_path, job.overwrite.value_or(false));
    int const quality = static_cast<int>(job.quality.value_or(DEFAULT_QUALITY));
    auto const saved = save_image_to_path(image, output.path, *format, quality);
    PhotoBatchItemResult result { job.src_path, core::to_lossy_utf8(output.path), false, size_before, 0, std::nullopt };
    if (!saved) {
        // A name reserved for this job and never written is given back.
        if (output.reserved)
            ::unlink(output.path.c_str());
        result.error = saved.error().text;
        return result;
    }
    result.ok = true;
    result.size_after = *saved;
    return result;
}

PhotoBatchReport run_photo_batch(std::vector<PhotoBatchJob> const& jobs)
{
    PhotoBatchReport report;
    report.results.resize(jobs.size());
    // Results are sized up front so each worker writes only its own slot, and the report keeps job
    // order.
    core::parallel_for_each_index(jobs.size(), [&](std::size_t i) { report.results[i] = convert_batch_item(jobs[i]); });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto& result = report.results[i];
        // A job whose work ended in an exception has no paths yet: it is reported as failed.
        if (result.src_path.empty() && !result.ok && !result.error) {
            result = failed_item(jobs[i], 0, fill(texts::DECODE_FAILED, texts::IMAGE_DAMAGED));
        }
        ++report.total;
        if (result.ok) {
            ++report.succeeded;
            report.bytes_before += result.size_before;
            report.bytes_after += result.size_after;
        }
    }
    // Failures are derived, so total always equals succeeded plus failed. The byte totals count
    // succeeded items only.
    report.failed = report.total - report.succeeded;
    return report;
}

} // namespace vone::photo
