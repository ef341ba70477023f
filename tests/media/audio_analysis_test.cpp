/*
 * Checks audio analysis at two levels: peak_levels and speech_segments on samples built in memory,
 * then compute_peaks and detect_speech, which run ffmpeg for mono 8000 Hz signed 16-bit samples on
 * standard output, first against a fake script and then against the real program. A level is a
 * bucket's largest magnitude over 32768 and never goes below 0.02. Speech is found from the RMS of
 * 800-sample windows, which are 100 ms at 8000 Hz. Results are compared as exact JSON text, so
 * float formatting is checked as well.
 */
#include "core/child_process.h"
#include "media/audio_analysis.h"
#include "media_test_env.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vone::media::compute_peaks;
using vone::media::detect_speech;
using vone::media::peak_levels;
using vone::media::peaks_to_json;
using vone::media::speech_segments;
namespace fs = std::filesystem;

namespace {

// A signal of 100 ms windows drawn as text: "V" is a window of ±amplitude (its RMS is the amplitude),
// "." a silent one, and a final "v" a voiced window of only 100 samples.
std::vector<std::int16_t> windows(std::string_view pattern, std::int16_t amplitude = 1000)
{
    // Alternating +amplitude and -amplitude makes every squared sample the same, so a "V" window's
    // RMS is exactly the amplitude; its 800 samples are 100 ms at 8000 Hz, and a "v" window's 100
    // samples are one eighth of that.
    std::vector<std::int16_t> samples;
    for (char const c : pattern) {
        std::size_t const count = c == 'v' ? 100 : 800;
        for (std::size_t i = 0; i < count; ++i)
            samples.push_back(c == '.' ? 0 : static_cast<std::int16_t>(i % 2 == 0 ? amplitude : -amplitude));
    }
    return samples;
}

std::string segments_text(std::vector<vone::media::SpeechSegment> const& segments)
{
    // Serialized through OrderedJson so the comparison covers the keys and number formatting the
    // program writes.
    return vone::core::OrderedJson(segments).dump();
}

std::string segment(double start, double end)
{
    return vone::core::OrderedJson(vone::media::SpeechSegment { start, end }).dump();
}

} // namespace

// The bin count is clamped: 0 and 5 become 16 and 1000 becomes 400, while 123 is kept; with 16000
// samples every bucket gets filled.
TEST(PeakLevels, BucketsClampsAndTheIgnoredTail)
{
    std::vector<std::int16_t> long_signal(16000, 100);
    EXPECT_EQ(peak_levels(long_signal, 0).size(), 16u);
    EXPECT_EQ(peak_levels(long_signal, 5).size(), 16u);
    EXPECT_EQ(peak_levels(long_signal, 1000).size(), 400u);
    EXPECT_EQ(peak_levels(long_signal, 123).size(), 123u);

    // Fewer samples than bins: one level per sample.
    std::vector<std::int16_t> const ten = { 0, 300, 16384, -16384, -32768, 32767, 1, -1, 655, 656 };
    std::vector<float> const expected = { 0.02f, 0.02f, 0.5f, 0.5f, 1.0f, 32767.0f / 32768, 0.02f, 0.02f, 0.02f,
        656.0f / 32768 };
    EXPECT_EQ(peak_levels(ten, 96), expected);

    // 1000 samples in 16 buckets of 62: the last 8 samples are never looked at.
    std::vector<std::int16_t> thousand(1000, 0);
    thousand[991] = 8192;   // last sample of the last bucket
    thousand[992] = -32768; // first ignored sample
    // 1000 / 16 rounds down to 62, so the 16 buckets cover indices 0 to 991; 8192 alone in a
    // bucket of zeros gives 0.25, which shows a bucket's level is its peak, and the -32768 at 992
    // changes nothing.
    auto const levels = peak_levels(thousand, 16);
    ASSERT_EQ(levels.size(), 16u);
    EXPECT_EQ(levels[15], 0.25f);
    EXPECT_EQ(levels[14], 0.02f);

    EXPECT_TRUE(peak_levels({}, 16).empty());
}

TEST(PeakLevels, WrittenInTheirShortestForm)
{
    std::vector<float> const levels = { 0.02f, 0.5f, 1.0f, 1000.0f / 32768, 32767.0f / 32768 };
    // Each float is written in the shortest form that reads back as the same float: 1000/32768 is
    // exactly 0.030517578125 but prints as 0.030517578, and 1.0 keeps its ".0".
    EXPECT_EQ(peaks_to_json(levels).dump(), "[0.02,0.5,1.0,0.030517578,0.9999695]");
}

// A window is voiced when its RMS is above 420. A span ends one window after its last voiced
// window, but never past the signal's last window, and a short final window counts as whole. A
// span is kept only when it covers at least three windows, and up to three quiet windows inside it
// are bridged. For "..VVv" the extension would reach 0.6 but stops at 5 * 0.1, while "...VV" stops
// at 0.5 and covers only two windows.
TEST(SpeechSegments, WindowsVoicedAboveTheThresholdMakeBridgedSpans)
{
    struct Case {
        char const* name;
        std::string pattern;
        std::int16_t amplitude;
        std::string expected;
    };
    Case const cases[] = {
        { "one voiced window is too short", "V....", 1000, "[]" },
        { "two voiced windows then silence", "VV....", 1000, "[" + segment(0, 3 * 0.1) + "]" },
        { "ten voiced windows end one window late", "VVVVVVVVVV....", 1000, "[" + segment(0, 11 * 0.1) + "]" },
        { "three quiet windows are bridged", "VVV...VVV....", 1000, "[" + segment(0, 10 * 0.1) + "]" },
        { "four quiet windows split", "VVV....VVV....", 1000,
            "[" + segment(0, 4 * 0.1) + "," + segment(7 * 0.1, 11 * 0.1) + "]" },
        { "speech to the end, last window short", "..VVv", 1000, "[" + segment(2 * 0.1, 5 * 0.1) + "]" },
        { "speech to the end must cover three windows", "...VV", 1000, "[]" },
        { "an RMS of exactly 420 is not voiced", "VVVVV", 420, "[]" },
        { "an RMS of 421 is voiced", "VVVVV", 421, "[" + segment(0, 5 * 0.1) + "]" },
        { "silence", "..........", 1000, "[]" },
        { "nothing", "", 1000, "[]" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segments_text(speech_segments(windows(c.pattern, c.amplitude))), c.expected);
    }
    // 3 * 0.1 is 0.30000000000000004 as a double; building every expected text from the same
    // products keeps them matching digit for digit.
    EXPECT_EQ(segment(0, 3 * 0.1), R"({"start_sec":0.0,"end_sec":0.30000000000000004})");
}

namespace {

class AudioExtraction : public vone::test::FakeFfmpegHome {
protected:
    // Every call writes the same canned.pcm, so each case overwrites the previous bytes before
    // installing its fake.
    fs::path pcm_file(std::string const& bytes)
    {
        auto const path = root() / "canned.pcm";
        write_file(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(AudioExtraction, ReadsTheExactSamplesOfStandardOutput)
{
    // 1, 32767 and -32768 little-endian, then an odd byte that is dropped.
    vone::test::FakeFfmpegScript fake;
    fake.standard_error = "diagnostics\n";
    fake.standard_output_file = pcm_file(std::string("\x01\x00\xff\x7f\x00\x80\x05", 7));
    install_fake_ffmpeg(fake);
    // 96 bins exceed the three samples, so there is one level per sample: 1/32768 is lifted to
    // 0.02, 32767 gives 0.9999695 and -32768 gives 1.0; text on standard error does not make the
    // run fail.
    auto const peaks = compute_peaks("/clips/a.mkv", 96);
    ASSERT_TRUE(peaks) << peaks.error().text;
    EXPECT_EQ(peaks_to_json(*peaks).dump(), "[0.02,0.9999695,1.0]");
    // The input goes in as one argument with a "file:" prefix, and -vn -ac 1 -ar 8000 -f s16le
    // pipe:1 asks for mono 8000 Hz raw 16-bit samples on standard output.
    EXPECT_EQ(logged_runs(), std::vector<std::string> { "[-i][file:/clips/a.mkv][-vn][-ac][1][-ar][8000][-f][s16le][pipe:1]" });
}

// Both entry points give the same text when the output holds fewer than two whole samples (three
// bytes hold one), when the exit code is not 0, and when the process is killed by a signal even
// though its bytes would be usable.
TEST_F(AudioExtraction, FailsWithoutUsableAudio)
{
    struct Case {
        char const* name;
        std::string bytes;
        int exit_code;
        bool kill_itself;
    };
    Case const cases[] = {
        { "three bytes", std::string("\x01\x02\x03", 3), 0, false },
        { "nothing", "", 0, false },
        { "a failing ffmpeg", std::string(64, '\x10'), 1, false },
        { "a killed ffmpeg", std::string(64, '\x10'), 0, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        vone::test::FakeFfmpegScript fake;
        fake.standard_output_file = pcm_file(c.bytes);
        fake.exit_code = c.exit_code;
        fake.kill_itself = c.kill_itself;
        install_fake_ffmpeg(fake);
        auto const peaks = compute_peaks("/clips/a.mkv", 16);
        ASSERT_FALSE(peaks);
        EXPECT_EQ(peaks.error().text, "Aucune piste audio exploitable.");
        auto const speech = detect_speech("/clips/a.mkv");
        ASSERT_FALSE(speech);
        EXPECT_EQ(speech.error().text, "Aucune piste audio exploitable.");
    }

    // Four bytes are enough: two samples.
    vone::test::FakeFfmpegScript two_samples;
    two_samples.standard_output_file = pcm_file(std::string("\x00\x40\x00\x40", 4));
    install_fake_ffmpeg(two_samples);
    auto const two = compute_peaks("/clips/a.mkv", 16);
    ASSERT_TRUE(two) << two.error().text;
    EXPECT_EQ(*two, (std::vector<float> { 0.5f, 0.5f }));
}

TEST_F(AudioExtraction, FailsWhenFfmpegIsMissingOrCannotStart)
{
    // With no ffmpeg installed, the run fails as FFMPEG_MISSING rather than with a system error.
    auto const missing = detect_speech("/clips/a.mkv");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "FFMPEG_MISSING");

    // A file that exists but has no execute bit is found but cannot be started, so the system's
    // own EACCES text is returned instead of FFMPEG_MISSING.
    write_file(fake_ffmpeg_path(), "not a program");
    fs::permissions(fake_ffmpeg_path(), fs::perms(0644));
    auto const not_startable = compute_peaks("/clips/a.mkv", 16);
    ASSERT_FALSE(not_startable);
    EXPECT_EQ(not_startable.error().text, "Permission denied (os error 13)");
}

TEST_F(AudioExtraction, ExactResultsFromAWavFileDecodedByTheRealFfmpeg)
{
    // Switches to the real search path and skips unless ffmpeg -version runs successfully.
    use_real_search_path();
    auto const version = vone::core::run_captured("ffmpeg", { "-version" }, 30s);
    if (!version || !version->success())
        GTEST_SKIP() << "no ffmpeg on the search path";

    // 0.3 s of speech at RMS 1000, 0.2 s of pause (bridged), 0.3 s more at RMS 421, 0.5 s of quiet at
    // RMS 420 and 0.35 s of speech running to the end.
    auto const wav = root() / "voice.wav";
    // Each "amplitude:count" part adds count samples, so 2400 is 0.3 s at 8000 Hz; the parts total
    // 13200 samples, which is 16.5 windows.
    auto const made = vone::core::run_captured("python3",
        { VONE_MEDIA_FIXTURES "/write_wav.py", wav.string(), "1000:2400", "0:1600", "421:2400", "420:4000",
            "16384:2800" },
        30s);
    ASSERT_TRUE(made && made->success()) << (made ? made->standard_error : made.error().text);

    auto const speech = detect_speech(wav.string());
    ASSERT_TRUE(speech) << speech.error().text;
    // Windows 0-2 are voiced, 3-4 are bridged, 5-7 are voiced at RMS 421 and 8-12 are quiet at
    // 420, so the first span ends at 9 * 0.1; the last 2800 samples voice windows 13-16, the last
    // one half long, and that span stops at the end of the 17th window.
    EXPECT_EQ(segments_text(*speech), "[" + segment(0, 9 * 0.1) + "," + segment(13 * 0.1, 17 * 0.1) + "]");

    // 16 buckets of 13200 / 16 = 825 samples.
    auto const peaks = compute_peaks(wav.string(), 16);
    ASSERT_TRUE(peaks) << peaks.error().text;
    // Buckets 0-2 hold the 1000 samples (1000/32768 = 0.030517578), and buckets 3-11 hold silence,
    // 421 and 420, all under the 0.02 floor; bucket 12 starts at sample 9900, before the 16384
    // part begins at 10400, so buckets 12-15 read 0.5.
    EXPECT_EQ(peaks_to_json(*peaks).dump(),
        "[0.030517578,0.030517578,0.030517578,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.5,0.5,0.5,0.5]");

    auto const silent = root() / "silent.wav";
    auto const no_sound = vone::core::run_captured("python3",
        { VONE_MEDIA_FIXTURES "/write_wav.py", silent.string(), "0:8000" }, 30s);
    ASSERT_TRUE(no_sound && no_sound->success());
    // All-zero input is not a failure: every bucket sits at the 0.02 floor, and detect_speech
    // returns an empty list.
    auto const silent_peaks = compute_peaks(silent.string(), 20);
    ASSERT_TRUE(silent_peaks);
    EXPECT_EQ(*silent_peaks, std::vector<float>(20, 0.02f));
    auto const silent_speech = detect_speech(silent.string());
    ASSERT_TRUE(silent_speech);
    EXPECT_TRUE(silent_speech->empty());
}
