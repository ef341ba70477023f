#include "audio_analysis.h"

#include "core/child_process.h"
#include "core/sys.h"
#include "ffmpeg_locator.h"
#include "ffmpeg_paths.h"
#include "texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace vone::media {

namespace {

constexpr std::uint64_t MIN_BINS = 16;
constexpr std::uint64_t MAX_BINS = 400;
constexpr float MIN_LEVEL = 0.02f;
constexpr float MAX_LEVEL = 1.0f;

constexpr std::size_t WINDOW_SAMPLES = 800; // 100 ms
constexpr double VOICED_RMS = 420;
// The fourth quiet window in a row ends a span; fewer are bridged.
constexpr int QUIET_WINDOWS_TO_END = 4;

// Reads the samples as they come, so that the whole signal is held once and not also as bytes.
class SampleCollector {
public:
    void add(std::span<char const> bytes)
    {
        m_byte_count += bytes.size();
        if (m_pending && !bytes.empty()) {
            m_samples.push_back(sample_of(*m_pending, bytes[0]));
            m_pending.reset();
            bytes = bytes.subspan(1);
        }
        // The samples of a whole read are decoded in one pass into room made for them at once.
        std::size_t const pairs = bytes.size() / 2;
        std::size_t const at = m_samples.size();
        m_samples.resize(at + pairs);
        for (std::size_t i = 0; i < pairs; ++i)
            m_samples[at + i] = sample_of(bytes[2 * i], bytes[2 * i + 1]);
        if (bytes.size() % 2 != 0)
            m_pending = bytes.back();
    }

    std::size_t byte_count() const { return m_byte_count; }
    std::vector<std::int16_t> take() { return std::move(m_samples); }

private:
    static std::int16_t sample_of(char low, char high)
    {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(low)
            | (static_cast<unsigned>(static_cast<unsigned char>(high)) << 8)));
    }

    std::vector<std::int16_t> m_samples;
    std::optional<char> m_pending;
    std::size_t m_byte_count = 0;
};

} // namespace

void to_json(core::OrderedJson& j, SpeechSegment const& segment)
{
    j = core::OrderedJson { { "start_sec", segment.start_sec }, { "end_sec", segment.end_sec } };
}

std::vector<std::int16_t> decode_pcm_s16le(std::string_view bytes)
{
    SampleCollector collector;
    collector.add(bytes);
    return collector.take();
}

Result<std::vector<std::int16_t>> extract_pcm_8k(std::string const& path)
{
    auto const ffmpeg = VONE_TRY(require_ffmpeg());
    // A named pipe or a device would hold ffmpeg for good; like a missing file, it has no audio.
    if (sys::names_special_file(path))
        return Error { std::string(texts::NO_USABLE_AUDIO) };
    core::ChildOptions options;
    options.standard_output = core::Output::Stream;
    // Nothing is read from the diagnostics; the tail only keeps the pipe drained.
    options.standard_error = core::Output::Tail;
    auto child = VONE_TRY(core::ChildProcess::spawn(ffmpeg,
        { "-i", ffmpeg_file_argument(path), "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "pipe:1" }, options));

    SampleCollector collector;
    std::vector<char> buffer(65536);
    for (;;) {
        auto const count = VONE_TRY(child.read_output(buffer));
        if (count == 0)
            break;
        collector.add(std::span<char const>(buffer.data(), count));
    }
    auto const outcome = VONE_TRY(child.wait());
    if (!outcome.success() || collector.byte_count() < 4)
        return Error { std::string(texts::NO_USABLE_AUDIO) };
    return collector.take();
}

std::vector<float> peak_levels(std::span<std::int16_t const> samples, std::uint64_t bins)
{
    auto const count = std::clamp(bins, MIN_BINS, MAX_BINS);
    std::size_t const bucket = std::max<std::size_t>(1, samples.size() / count);
    std::vector<float> levels;
    levels.reserve(std::min<std::size_t>(count, samples.size()));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count && at < samples.size(); ++i) {
        auto const end = std::min(samples.size(), at + bucket);
        int peak = 0;
        for (; at < end; ++at)
            peak = std::max(peak, std::abs(static_cast<int>(samples[at])));
        // 2^-15 is exact in a float, so the product is the correctly rounded quotient.
        float const level = static_cast<float>(peak) * (1.0f / 32768.0f);
        levels.push_back(std::clamp(level, MIN_LEVEL, MAX_LEVEL));
    }
    return levels;
}

std::vector<SpeechSegment> speech_segments(std::span<std::int16_t const> samples)
{
    std::size_t const windows = (samples.size() + WINDOW_SAMPLES - 1) / WINDOW_SAMPLES;
    std::vector<SpeechSegment> segments;
    auto const add = [&](std::size_t start, std::size_t end) {
        segments.push_back({ static_cast<double>(start) * 0.1, static_cast<double>(end) * 0.1 });
    };
    bool speaking = false;
    std::size_t start = 0;
    int quiet = 0;
    for (std::size_t i = 0; i < windows; ++i) {
        auto const window = samples.subspan(i * WINDOW_SAMPLES,
            std::min(WINDOW_SAMPLES, samples.size() - i * WINDOW_SAMPLES));
        double sum = 0;
        for (auto const sample : window)
            sum += static_cast<double>(sample) * static_cast<double>(sample);
        bool const voiced = std::sqrt(sum / static_cast<double>(window.size())) > VOICED_RMS;
        if (voiced) {
            if (!speaking) {
                start = i;
                speaking = true;
            }
            quiet = 0;
        } else if (speaking && ++quiet >= QUIET_WINDOWS_TO_END) {
            // The span ends one window after its last voiced one.
            std::size_t const end = i - 2;
            if (end > start + 2)
                add(start, end);
            speaking = false;
        }
    }
    if (speaking && windows > start + 2)
        add(start, windows);
    return segments;
}

Result<std::vector<float>> compute_peaks(std::string const& path, std::uint64_t bins)
{
    auto const samples = VONE_TRY(extract_pcm_8k(path));
    return peak_levels(samples, bins);
}

Result<std::vector<SpeechSegment>> detect_speech(std::string const& path)
{
    auto const samples = VONE_TRY(extract_pcm_8k(path));
    return speech_segments(samples);
}

core::OrderedJson peaks_to_json(std::vector<float> const& levels)
{
    auto array = core::OrderedJson::array();
    for (float const level : levels) {
        // The shortest text that reads back as this float, read as a double, is the double whose own
        // shortest text is that same decimal.
        char text[32];
        auto const written = std::to_chars(text, text + sizeof text, level);
        double value = level;
        std::from_chars(text, written.ptr, value);
        array.push_back(value);
    }
    return array;
}

} // namespace vone::media
