// Audio analysis for the video editor: the clip's sound decoded by ffmpeg into a small mono signal,
// then reduced to waveform peaks or to the spans in which someone speaks.
#pragma once

#include "core/json_decode.h"
#include "core/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vone::media {

// The signal every analysis works on: mono, 8000 samples per second, signed 16-bit.
inline constexpr int ANALYSIS_SAMPLE_RATE = 8000;

struct SpeechSegment {
    double start_sec = 0;
    double end_sec = 0;
};
void to_json(core::OrderedJson& j, SpeechSegment const& segment);

// Decodes the file's audio with ffmpeg. Errors: "FFMPEG_MISSING", the system's error text when ffmpeg
// cannot be started, "Aucune piste audio exploitable." when it fails or gives fewer than two samples.
Result<std::vector<std::int16_t>> extract_pcm_8k(std::string const& path);

// Decodes little-endian 16-bit samples; a last odd byte is dropped.
std::vector<std::int16_t> decode_pcm_s16le(std::string_view bytes);

// The peak level of each of bins (clamped to 16..400) equal buckets, from the start of the signal; the
// samples left over after the last whole bucket are not looked at. Each level is the bucket's largest
// absolute sample over 32768, kept within 0.02..1.0.
std::vector<float> peak_levels(std::span<std::int16_t const> samples, std::uint64_t bins);

// The spoken spans, from the loudness of 100 ms windows: a window is voiced when its RMS exceeds 420;
// up to three quiet windows are bridged, and a span must cover more than two windows.
std::vector<SpeechSegment> speech_segments(std::span<std::int16_t const> samples);

// The two jobs as the commands run them: extraction, then the reduction.
Result<std::vector<float>> compute_peaks(std::string const& path, std::uint64_t bins);
Result<std::vector<SpeechSegment>> detect_speech(std::string const& path);

// Peaks as the page receives them: each level in the shortest decimal form that reads back as the same
// 32-bit float (0.02, not 0.019999999552965164).
core::OrderedJson peaks_to_json(std::vector<float> const& levels);

} // namespace vone::media
